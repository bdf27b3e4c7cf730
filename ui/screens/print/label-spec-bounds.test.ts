import { describe, expect, it } from 'vitest';
import { DEFAULT_LABEL_SPEC, LABEL_SPEC_FIELDS, type LabelSpec } from '../../database';
import { LABEL_SPEC_BOUNDS, checkLabelSpecField, checkLabelSpecFit } from './label-spec-bounds';

describe('checkLabelSpecField', () => {
  it.each([
    ['label_width_mm', '30', 30],
    ['label_width_mm', '210', 210],
    ['label_width_mm', ' 63.5 ', 63.5],
    ['label_height_mm', '38.5', 38.5],
    ['label_cols', '5', 5],
    ['label_rows', '1', 1],
    ['label_rows', '2.0', 2],
    ['label_margin_top_mm', '0', 0],
    ['label_gap_v_mm', '20', 20],
    ['label_gap_h_mm', '.5', 0.5],
  ] as const)('%s accepts %j as %d', (field, text, value) => {
    expect(checkLabelSpecField(field, text)).toEqual({ ok: true, value });
  });

  it.each([
    ['label_width_mm', '29.5', 'Must be between 30 and 210'],
    ['label_width_mm', '210.5', 'Must be between 30 and 210'],
    ['label_height_mm', '101', 'Must be between 15 and 100'],
    ['label_cols', '0', 'Must be between 1 and 5'],
    ['label_cols', '6', 'Must be between 1 and 5'],
    ['label_rows', '21', 'Must be between 1 and 20'],
    ['label_margin_left_mm', '-1', 'Must be between 0 and 50'],
    ['label_gap_h_mm', '20.5', 'Must be between 0 and 20'],
    ['label_cols', '2.5', 'Enter a whole number between 1 and 5'],
    ['label_rows', '', 'Enter a whole number between 1 and 20'],
    ['label_width_mm', '', 'Enter a number between 30 and 210'],
    ['label_width_mm', '   ', 'Enter a number between 30 and 210'],
    ['label_margin_top_mm', '1..2', 'Enter a number between 0 and 50'],
    ['label_margin_top_mm', '0x10', 'Enter a number between 0 and 50'],
    ['label_margin_top_mm', 'Infinity', 'Enter a number between 0 and 50'],
    ['label_width_mm', '96.3', 'Must be in steps of 0.5'],
    ['label_height_mm', '38.1', 'Must be in steps of 0.5'],
    ['label_gap_h_mm', '0.25', 'Must be in steps of 0.5'],
  ] as const)('%s refuses %j: %s', (field, text, reason) => {
    expect(checkLabelSpecField(field, text)).toEqual({ ok: false, reason });
  });

  it('accepts the default label specification and bounds every field', () => {
    expect(Object.keys(LABEL_SPEC_BOUNDS)).toEqual(LABEL_SPEC_FIELDS);
    for (const field of LABEL_SPEC_FIELDS) {
      expect(checkLabelSpecField(field, String(DEFAULT_LABEL_SPEC[field]))).toEqual({ ok: true, value: DEFAULT_LABEL_SPEC[field] });
    }
  });

  it('keeps at least one label and one sheet row per page within the bounds', () => {
    const b = LABEL_SPEC_BOUNDS;
    expect(b.label_cols.min * b.label_rows.min).toBeGreaterThanOrEqual(1);
    const sheetHeight = 297 - b.label_margin_top_mm.max - b.label_margin_bottom_mm.max;
    expect(sheetHeight).toBeGreaterThanOrEqual(b.label_height_mm.max + b.label_gap_v_mm.max);
  });
});

describe('checkLabelSpecFit', () => {
  const sheet = (cols: number, rows: number, width: number, height: number, margins: Partial<LabelSpec> = {}): LabelSpec => ({
    ...DEFAULT_LABEL_SPEC,
    label_cols: cols,
    label_rows: rows,
    label_width_mm: width,
    label_height_mm: height,
    ...margins,
  });

  // Common A4 sticker sheets, with the margins and gaps their makers give.
  it.each([
    ['2 × 5 of 96 × 50 (the default)', DEFAULT_LABEL_SPEC],
    [
      '2 × 7 of 99.1 × 38.1',
      sheet(2, 7, 99.1, 38.1, { label_margin_top_mm: 15.15, label_margin_left_mm: 4.65, label_gap_h_mm: 2.5, label_gap_v_mm: 0 }),
    ],
    [
      '3 × 7 of 63.5 × 38.1',
      sheet(3, 7, 63.5, 38.1, { label_margin_top_mm: 15.15, label_margin_left_mm: 7.25, label_gap_h_mm: 2.5, label_gap_v_mm: 0 }),
    ],
    ['3 × 8 of 70 × 37', sheet(3, 8, 70, 37, { label_margin_top_mm: 0.5, label_margin_left_mm: 0, label_gap_h_mm: 0, label_gap_v_mm: 0 })],
    [
      'a sheet that fills A4 exactly',
      sheet(2, 3, 100, 90, { label_margin_left_mm: 5, label_gap_h_mm: 5, label_margin_top_mm: 7, label_gap_v_mm: 10 }),
    ],
  ])('accepts %s', (_, spec) => {
    expect(checkLabelSpecFit(spec)).toEqual([]);
  });

  const ACROSS = ['label_margin_left_mm', 'label_width_mm', 'label_cols', 'label_gap_h_mm'];
  const DOWN = ['label_margin_top_mm', 'label_height_mm', 'label_rows', 'label_gap_v_mm'];
  it.each([
    // 15 + 7 × 50 + 6 × 5: rows 6 and 7 would print over the next page.
    ['2 × 7 of 96 × 50', sheet(2, 7, 96, 50), [[DOWN, 'The labels are 98 mm too tall for A4: they need 395 mm down, the page has 297 mm.']]],
    // 10 + 3 × 96 + 2 × 5: Chromium would shrink the whole sheet.
    ['3 × 5 of 96 × 50', sheet(3, 5, 96, 50), [[ACROSS, 'The labels are 98 mm too wide for A4: they need 308 mm across, the page has 210 mm.']]],
    [
      'half a millimetre over both ways',
      sheet(2, 3, 100, 90, { label_margin_left_mm: 5.5, label_gap_h_mm: 5, label_margin_top_mm: 7.5, label_gap_v_mm: 10 }),
      [
        [ACROSS, 'The labels are 0.5 mm too wide for A4: they need 210.5 mm across, the page has 210 mm.'],
        [DOWN, 'The labels are 0.5 mm too tall for A4: they need 297.5 mm down, the page has 297 mm.'],
      ],
    ],
  ])('refuses %s and says by how much', (_, spec, problems) => {
    expect(checkLabelSpecFit(spec).map((problem) => [problem.fields, problem.reason])).toEqual(problems);
  });
});
