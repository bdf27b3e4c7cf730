import type { LabelSpec } from '../database/label-spec';

const A4_HEIGHT_MM = 297;
const MIN_POSITIONS = 20;
const PT_MM = 25.4 / 72;
/** Line height of the sheet's title and of its subtitle, in points. */
export const SHEET_LINE_PT = 12;
/**
 * The sheet header above the positions: two lines, 4 pt under the subtitle and 6 pt under the
 * header, then the table's collapsed top and bottom borders (half of 1.5 pt each).
 */
const SHEET_HEADER_MM = (2 * SHEET_LINE_PT + 4 + 6 + 1.5) * PT_MM;

type SheetSpec = Pick<LabelSpec, 'label_height_mm' | 'label_gap_v_mm' | 'label_margin_top_mm' | 'label_margin_bottom_mm'>;

/** Positions on one sheet page: as many label-high rows as fit below the header, two positions each. */
export function positionsPerPage(spec: SheetSpec): number {
  const rows = Math.floor(
    (A4_HEIGHT_MM - spec.label_margin_top_mm - spec.label_margin_bottom_mm - SHEET_HEADER_MM) / (spec.label_height_mm + spec.label_gap_v_mm),
  );
  // Never fewer than one row, so a label specification outside the editor's bounds cannot stall the pager.
  return Number.isFinite(rows) && rows >= 1 ? rows * 2 : 2;
}

/** Positions to print for a race: a tenth more than its entries, at least 20. */
export function positionsForRace(entryCount: number | null | undefined): number {
  return Math.max(MIN_POSITIONS, Math.ceil((entryCount ?? 0) * 1.1));
}

/** One sheet page's rows: left column down, then right column; null is an empty slot. */
export function sheetRows(first: number, last: number): [number, number | null][] {
  const numbers: (number | null)[] = [];
  for (let n = first; n <= last; n++) numbers.push(n);
  if (numbers.length % 2) numbers.push(null);
  const half = numbers.length / 2;
  return numbers.slice(0, half).map((left, row) => [left as number, numbers[half + row]]);
}
