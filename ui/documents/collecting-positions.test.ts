import { describe, expect, it } from 'vitest';
import { positionsForRace, positionsPerPage, sheetRows } from './collecting-positions';

const DEFAULTS = { label_height_mm: 50, label_gap_v_mm: 5, label_margin_top_mm: 15, label_margin_bottom_mm: 15 };

describe('collecting-sheet positions', () => {
  it.each([
    [DEFAULTS, 8],
    // 266 mm between the margins: seven 38 mm rows would leave no room for the header.
    [{ ...DEFAULTS, label_height_mm: 38, label_gap_v_mm: 0, label_margin_top_mm: 15.5, label_margin_bottom_mm: 15.5 }, 12],
    // 297 mm: 19 rows of 15 mm fill the page, 18 leave the header its 12.5 mm.
    [{ ...DEFAULTS, label_height_mm: 15, label_gap_v_mm: 0, label_margin_top_mm: 0, label_margin_bottom_mm: 0 }, 36],
    [{ ...DEFAULTS, label_height_mm: 100, label_gap_v_mm: 20, label_margin_top_mm: 50, label_margin_bottom_mm: 50 }, 2],
    [{ ...DEFAULTS, label_height_mm: 200 }, 2],
    [{ ...DEFAULTS, label_height_mm: 0, label_gap_v_mm: 0 }, 2],
  ])('%o holds %i positions per page', (spec, perPage) => {
    expect(positionsPerPage(spec)).toBe(perPage);
  });

  it.each([
    [0, 20],
    [null, 20],
    [18, 20],
    [19, 21],
    [30, 33],
    [50, 56],
    [100, 111],
  ])('%j entries get %i positions', (entries, positions) => {
    expect(positionsForRace(entries)).toBe(positions);
  });

  it.each([
    [
      17,
      21,
      [
        [17, 20],
        [18, 21],
        [19, null],
      ],
    ],
    [
      1,
      8,
      [
        [1, 5],
        [2, 6],
        [3, 7],
        [4, 8],
      ],
    ],
    [
      17,
      20,
      [
        [17, 19],
        [18, 20],
      ],
    ],
    [9, 9, [[9, null]]],
  ])('page %i–%i has rows %j', (first, last, rows) => {
    expect(sheetRows(first, last)).toEqual(rows);
  });
});
