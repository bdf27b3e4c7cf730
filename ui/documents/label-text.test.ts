import { describe, expect, it } from 'vitest';
import type { LabelAthlete, PrintRace } from './document-rows';
import { bibText, categoryLine, dobText } from './label-text';

const athlete = (fields: Partial<LabelAthlete>): LabelAthlete => ({
  team_id: 1,
  first_name: 'Anna',
  last_name: 'Smith',
  dob: null,
  gender: 'F',
  age_category: 'U13',
  bib_number: 1,
  team_name: 'Alpha',
  team_code: 'ALP',
  ...fields,
});
const race = (distance_km: number, gender_filter: string | null, age_filter: string | null): PrintRace => ({
  name: `${distance_km}`,
  distance_km,
  gender_filter,
  age_filter,
  start_time: null,
  sequence_order: null,
  entry_count: 0,
});

describe('label texts', () => {
  it.each([
    [42, '000042'],
    [1, '000001'],
    [999999, '999999'],
    [1234567, '1234567'],
    [null, '000000'],
  ])('bib %j is written %j', (bib, text) => {
    expect(bibText(bib)).toBe(text);
  });

  it.each([
    ['2012-05-01', '2012/05/01'],
    ['01-05-2012', '01/05/2012'],
    ['1/5/2012', '1/5/2012'],
    [null, ''],
  ])('date of birth %j is written %j', (dob, text) => {
    expect(dobText(dob)).toBe(text);
  });

  const races = [race(2, 'F', 'U11, U13'), race(3, null, 'U13'), race(4, 'M', null)];
  it.each([
    ['the earlier of two admitting races', athlete({}), 'Girls · U13 · 2km'],
    ['a boy skips the girls race', athlete({ gender: 'M' }), 'Boys · U13 · 3km'],
    ['no admitting race: no distance', athlete({ age_category: 'U17', gender: 'F' }), 'Girls · U17'],
    ['other gender: no gender word', athlete({ gender: 'X' }), 'U13 · 3km'],
    ['no gender, no category', athlete({ gender: null, age_category: null }), ''],
  ])('category line: %s', (_, who, line) => {
    expect(categoryLine(who, races)).toBe(line);
  });
});
