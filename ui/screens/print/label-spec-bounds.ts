import type { LabelSpec, LabelSpecField } from '../../database';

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

/** Reads a field as typed; refuses an empty, non-numeric, fractional count, out-of-bounds or off-step value and says why. */
export function checkLabelSpecField(field: LabelSpecField, text: string): FieldCheck {
  const { min, max, step, whole } = LABEL_SPEC_BOUNDS[field];
  const range = `${min} and ${max}`;
  const typed = text.trim();
  if (!NUMBER.test(typed)) return { ok: false, reason: whole ? `Enter a whole number between ${range}` : `Enter a number between ${range}` };
  const value = Number(typed);
  if (whole && !Number.isInteger(value)) return { ok: false, reason: `Enter a whole number between ${range}` };
  if (value < min || value > max) return { ok: false, reason: `Must be between ${range}` };
  if (!Number.isInteger(value / step)) return { ok: false, reason: `Must be in steps of ${step}` };
  return { ok: true, value };
}

const A4_WIDTH_MM = 210;
const A4_HEIGHT_MM = 297;

/** One direction of the page that the labels overrun, with the fields that add up to it. */
export type FitProblem = { fields: readonly LabelSpecField[]; reason: string };

// Sums of 0.1 mm sheet sizes pick up binary noise; a thousandth of a millimetre is no overrun.
const TOLERANCE_MM = 0.001;
const millimetres = (value: number): string => `${Math.round(value * 10) / 10} mm`;

function overrun(used: number, available: number, direction: 'wide' | 'tall', fields: readonly LabelSpecField[]): FitProblem | null {
  if (used <= available + TOLERANCE_MM) return null;
  const along = direction === 'wide' ? 'across' : 'down';
  return {
    fields,
    reason: `The labels are ${millimetres(used - available)} too ${direction} for A4: they need ${millimetres(used)} ${along}, the page has ${available} mm.`,
  };
}

/**
 * Whether the whole sheet lies on one A4 page: from the left and top margins, the labels and the
 * gaps between them. Chromium shrinks a sheet that is too wide and carries rows that are too low
 * onto the next page, so neither lines up with the sticker sheet.
 */
export function checkLabelSpecFit(spec: LabelSpec): FitProblem[] {
  const across = spec.label_margin_left_mm + spec.label_cols * spec.label_width_mm + (spec.label_cols - 1) * spec.label_gap_h_mm;
  const down = spec.label_margin_top_mm + spec.label_rows * spec.label_height_mm + (spec.label_rows - 1) * spec.label_gap_v_mm;
  return [
    overrun(across, A4_WIDTH_MM, 'wide', ['label_margin_left_mm', 'label_width_mm', 'label_cols', 'label_gap_h_mm']),
    overrun(down, A4_HEIGHT_MM, 'tall', ['label_margin_top_mm', 'label_height_mm', 'label_rows', 'label_gap_v_mm']),
  ].filter((problem) => problem !== null);
}
