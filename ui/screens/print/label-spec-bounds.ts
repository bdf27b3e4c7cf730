import type { LabelSpecField } from '../../database';

export type LabelSpecBound = {
  label: string;
  min: number;
  max: number;
  step: number;
  /** Columns and rows are counts of labels. */
  whole: boolean;
};

// The limits of a label specification everywhere it is edited; the documents rely on them.
export const LABEL_SPEC_BOUNDS: Readonly<Record<LabelSpecField, LabelSpecBound>> = Object.freeze({
  label_width_mm: { label: 'Label width (mm)', min: 30, max: 210, step: 0.5, whole: false },
  label_height_mm: { label: 'Label height (mm)', min: 15, max: 100, step: 0.5, whole: false },
  label_cols: { label: 'Columns per page', min: 1, max: 5, step: 1, whole: true },
  label_rows: { label: 'Rows per page', min: 1, max: 20, step: 1, whole: true },
  label_margin_top_mm: { label: 'Margin top (mm)', min: 0, max: 50, step: 0.5, whole: false },
  label_margin_bottom_mm: { label: 'Margin bottom (mm)', min: 0, max: 50, step: 0.5, whole: false },
  label_margin_left_mm: { label: 'Margin left (mm)', min: 0, max: 50, step: 0.5, whole: false },
  label_margin_right_mm: { label: 'Margin right (mm)', min: 0, max: 50, step: 0.5, whole: false },
  label_gap_h_mm: { label: 'Horizontal gap (mm)', min: 0, max: 20, step: 0.5, whole: false },
  label_gap_v_mm: { label: 'Vertical gap (mm)', min: 0, max: 20, step: 0.5, whole: false },
});

export type FieldCheck = { ok: true; value: number } | { ok: false; reason: string };

const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/** Reads a field as typed; refuses an empty, non-numeric, fractional count or out-of-bounds value and says why. */
export function checkLabelSpecField(field: LabelSpecField, text: string): FieldCheck {
  const { min, max, whole } = LABEL_SPEC_BOUNDS[field];
  const range = `${min} and ${max}`;
  const typed = text.trim();
  if (!NUMBER.test(typed)) return { ok: false, reason: whole ? `Enter a whole number between ${range}` : `Enter a number between ${range}` };
  const value = Number(typed);
  if (whole && !Number.isInteger(value)) return { ok: false, reason: `Enter a whole number between ${range}` };
  if (value < min || value > max) return { ok: false, reason: `Must be between ${range}` };
  return { ok: true, value };
}
