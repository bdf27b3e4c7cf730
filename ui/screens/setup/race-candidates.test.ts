import { describe, expect, it } from 'vitest';
import type { RaceListRow } from '../../database';
import { raceCandidates, raceHint } from './race-candidates';

function race(id: number, fields: Partial<RaceListRow> = {}): RaceListRow {
  return {
    id,
    meeting_id: 1,
    name: `Race ${id}`,
    distance_km: 3,
    gender_filter: null,
    age_filter: null,
    start_time: null,
    status: 'pending',
    sequence_order: null,
    entry_count: 0,
    ...fields,
  };
}

const RACES = [
  race(1, { gender_filter: 'F', age_filter: 'U13, U15', sequence_order: 2 }),
  race(2, { gender_filter: 'M', age_filter: 'U13', sequence_order: 1 }),
  race(3, { age_filter: 'Senior' }),
  race(4, { sequence_order: 2, start_time: '09:30' }),
];

describe('raceCandidates', () => {
  it.each([
    ['a U13 girl: her own race and the open one', { gender: 'F', age_category: 'U13' }, [1, 4]],
    ['a U13 boy', { gender: 'M', age_category: 'U13' }, [2, 4]],
    ['a Senior woman: the Senior race and the open one', { gender: 'F', age_category: 'Senior' }, [4, 3]],
    ['a girl without category: every race open to her gender', { gender: 'F', age_category: '' }, [1, 4, 3]],
    ['no gender and no category: every race', { gender: '', age_category: '' }, [2, 1, 4, 3]],
    ['a category no filter lists', { gender: 'M', age_category: 'U9' }, [4]],
  ])('%s', (_case, form, ids) => {
    expect(raceCandidates(form, RACES).map((r) => r.id)).toEqual(ids);
  });

  it('orders equal sequence numbers by start time, none first', () => {
    const races = [
      race(1, { sequence_order: 3, start_time: '10:00' }),
      race(2, { sequence_order: 3 }),
      race(3, { sequence_order: 3, start_time: '09:00' }),
    ];
    expect(raceCandidates({ gender: 'M', age_category: '' }, races).map((r) => r.id)).toEqual([2, 3, 1]);
  });
});

describe('raceHint', () => {
  it('names the one candidate, counts several, and says nothing for none', () => {
    expect(raceHint([RACES[2]])).toEqual({ kind: 'one', race: RACES[2] });
    expect(raceHint(RACES)).toEqual({ kind: 'several', count: 4 });
    expect(raceHint([])).toBeNull();
  });
});
