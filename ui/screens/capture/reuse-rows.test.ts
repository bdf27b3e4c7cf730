import { describe, expect, it } from 'vitest';
import { reuseUnchangedRows } from './reuse-rows';

type Row = { id: number; place: number; athlete_id: number | null; last_name: string | null; finish_time: string | null; dnf: number };

const row = (id: number, changes: Partial<Row> = {}): Row => ({
  id,
  place: id,
  athlete_id: id + 100,
  last_name: `Last${id}`,
  finish_time: null,
  dnf: 0,
  ...changes,
});

describe('reuseUnchangedRows', () => {
  const shown = [row(1), row(2), row(3, { finish_time: '10:00' })];

  it('keeps the shown object of every unchanged row and takes the loaded one of every changed or new row', () => {
    const loaded = [row(1), row(2, { finish_time: '10:05' }), row(3, { finish_time: '10:00' }), row(4)];
    const result = reuseUnchangedRows(shown, loaded);
    expect(result).toEqual(loaded);
    expect(result.map((r, i) => r === shown[i])).toEqual([true, false, true, false]);
  });

  it('sees a change in any column, null and the empty text told apart', () => {
    const changes: Partial<Row>[] = [
      { place: 5 },
      { athlete_id: null },
      { last_name: 'Renamed' },
      { finish_time: '' },
      { finish_time: '9:59' },
      { dnf: 1 },
    ];
    for (const change of changes) {
      const loaded = [row(1), row(2, change), row(3, { finish_time: '10:00' })];
      const result = reuseUnchangedRows(shown, loaded);
      expect(result[1], JSON.stringify(change)).toBe(loaded[1]);
      expect(result[0]).toBe(shown[0]);
      expect(result[2]).toBe(shown[2]);
    }
  });

  it('follows the loaded order and drops rows that are gone', () => {
    const result = reuseUnchangedRows(shown, [row(3, { finish_time: '10:00' }), row(1)]);
    expect(result).toEqual([shown[2], shown[0]]);
    expect(result[0]).toBe(shown[2]);
    expect(result[1]).toBe(shown[0]);
  });

  it('takes every loaded row when the columns changed, even where the shared ones agree', () => {
    const loaded = [{ ...row(1), team_code: null }];
    expect(reuseUnchangedRows(shown, loaded)[0]).toBe(loaded[0]);
    const fewer = [{ id: 1, place: 1 }];
    expect(reuseUnchangedRows<{ id: number; place: number }>(shown, fewer)[0]).toBe(fewer[0]);
  });

  it('answers the loaded rows when nothing was shown or nothing is left', () => {
    const loaded = [row(1)];
    expect(reuseUnchangedRows([], loaded)).toBe(loaded);
    expect(reuseUnchangedRows(shown, [])).toEqual([]);
  });
});
