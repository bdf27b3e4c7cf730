import type { LabelSpec } from '../database/label-spec';

/** The lines of a label that may give way on a short one; the bib and its barcode never do. */
export type LabelLine = 'team' | 'name' | 'caption' | 'category' | 'dob';

const PT_PER_MM = 72 / 25.4;
// The label's own border (0.5 pt, top and bottom) and inner space (2 mm, top and bottom).
const LABEL_CHROME_PT = 1 + 4 * PT_PER_MM;
// Line heights as the label's style sheet sets them, outer space included.
export const SMALL_LINE_HEIGHT = 1.2;
const BIB_PT = 22;
const LINE_PT: Record<LabelLine, number> = {
  team: 14 + 1,
  name: 11 * 1.1 + 2,
  caption: 6.5 * SMALL_LINE_HEIGHT,
  category: 7 * SMALL_LINE_HEIGHT + 1,
  dob: 7 * SMALL_LINE_HEIGHT,
};
// Least needed first: a crew hands labels out by name and team long before it reads a birth date.
const GIVES_WAY: readonly LabelLine[] = ['caption', 'dob', 'category', 'team', 'name'];

/**
 * The lines that a label of this height prints. Lines that would reach past its
 * bottom edge are left out, least needed first, rather than printed half cut.
 */
export function linesThatFit(spec: Pick<LabelSpec, 'label_height_mm'>): ReadonlySet<LabelLine> {
  const room = Number(spec.label_height_mm) * PT_PER_MM - LABEL_CHROME_PT - BIB_PT;
  const kept = new Set<LabelLine>(GIVES_WAY);
  let height = GIVES_WAY.reduce((sum, line) => sum + LINE_PT[line], 0);
  for (const line of GIVES_WAY) {
    if (height <= room) break;
    kept.delete(line);
    height -= LINE_PT[line];
  }
  return kept;
}
