import { describe, expect, it } from 'vitest';
import { sliceIntoBlocks } from './row-blocks';

const rowsNumbered = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => ({ n: from + i }));

describe('sliceIntoBlocks', () => {
  it('cuts the rows into blocks of the given size, in order, the last one shorter', () => {
    const rows = rowsNumbered(1, 7);
    expect(sliceIntoBlocks(rows, 3)).toEqual([rows.slice(0, 3), rows.slice(3, 6), rows.slice(6)]);
    expect(sliceIntoBlocks([], 3)).toEqual([]);
  });

  it('keeps every block whose rows are the same objects, and builds anew each block that changed', () => {
    const rows = rowsNumbered(1, 7);
    const shown = sliceIntoBlocks(rows, 3);
    const table: { what: string; next: { n: number }[]; kept: boolean[] }[] = [
      { what: 'nothing changed', next: [...rows], kept: [true, true, true] },
      { what: 'a row added at the end', next: [...rows, { n: 8 }], kept: [true, true, false] },
      { what: 'a row replaced by an equal but new object', next: rows.map((row, i) => (i === 4 ? { ...row } : row)), kept: [true, false, true] },
      { what: 'the last row deleted', next: rows.slice(0, 6), kept: [true, true] },
      { what: 'a row deleted in the first block', next: [rows[0], ...rows.slice(2)], kept: [false, false] },
      { what: 'a row inserted in the middle block', next: [...rows.slice(0, 4), { n: 0 }, ...rows.slice(4)], kept: [true, false, false] },
    ];
    for (const { what, next, kept } of table) {
      const blocks = sliceIntoBlocks(next, 3, shown);
      expect(blocks.flat(), what).toEqual(next);
      expect(
        blocks.map((block, i) => block === shown[i]),
        what,
      ).toEqual(kept);
    }
  });
});
