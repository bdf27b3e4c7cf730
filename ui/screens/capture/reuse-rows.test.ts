import { describe, expect, it } from 'vitest';
import { reuseUnchangedRows } from './reuse-rows';

describe('reuseUnchangedRows', () => {
  const shown = [
    { id: 1, place: 1, finish_time: null as string | null },
    { id: 2, place: 2, finish_time: '10:00' as string | null },
  ];

  it('keeps the shown object of every unchanged row and takes the loaded one of every changed or new row', () => {
    const loaded = [
      { id: 1, place: 1, finish_time: null },
      { id: 2, place: 2, finish_time: '10:05' },
      { id: 3, place: 3, finish_time: null },
    ];
    const result = reuseUnchangedRows(shown, loaded);
    expect(result).toEqual(loaded);
    expect(result[0]).toBe(shown[0]);
    expect(result[1]).toBe(loaded[1]);
    expect(result[2]).toBe(loaded[2]);
  });

  it('follows the loaded order and drops rows that are gone', () => {
    const result = reuseUnchangedRows(shown, [{ id: 2, place: 2, finish_time: '10:00' }]);
    expect(result).toEqual([shown[1]]);
    expect(result[0]).toBe(shown[1]);
  });

  it('takes a row whose set of fields changed even when the shared fields agree', () => {
    const loaded = [{ id: 1, place: 1, finish_time: null, dnf: 0 }];
    expect(reuseUnchangedRows(shown, loaded)[0]).toBe(loaded[0]);
  });
});
