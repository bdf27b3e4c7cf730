import { describe, expect, it } from 'vitest';
import { DEFAULT_LABEL_SPEC, LABEL_SPEC_FIELDS } from '../../database';
import { LABEL_SPEC_BOUNDS, checkLabelSpecField } from './label-spec-bounds';

describe('checkLabelSpecField', () => {
  it.each([
    ['label_width_mm', '30', 30],
    ['label_width_mm', '210', 210],
    ['label_width_mm', ' 63.5 ', 63.5],
    ['label_height_mm', '38.1', 38.1],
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
