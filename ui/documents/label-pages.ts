export type LabelSortOrder = 'team' | 'alpha';

/** A page's cells in order; null is an empty cell that pads a team's last page. */
export type LabelPage<A> = (A | null)[];

/**
 * Splits the selection into pages of `capacity` cells. By team, every team starts on a fresh page
 * (groups in order of first appearance, so a team is never split by the sort); the last page is
 * never padded.
 */
export function paginateLabels<A>(
  athletes: readonly A[],
  sortOrder: LabelSortOrder,
  capacity: number,
  teamOf: (athlete: A) => unknown,
): LabelPage<A>[] {
  const size = Math.max(1, Math.floor(capacity) || 1);
  const groups = sortOrder === 'team' ? groupInOrder(athletes, teamOf) : [[...athletes]];
  const pages: LabelPage<A>[] = [];
  let page: LabelPage<A> = [];
  for (const group of groups) {
    if (page.length) {
      pages.push([...page, ...Array<null>(size - page.length).fill(null)]);
      page = [];
    }
    for (const athlete of group) {
      page.push(athlete);
      if (page.length === size) {
        pages.push(page);
        page = [];
      }
    }
  }
  if (page.length) pages.push(page);
  return pages;
}

function groupInOrder<A>(athletes: readonly A[], keyOf: (athlete: A) => unknown): A[][] {
  const groups = new Map<unknown, A[]>();
  for (const athlete of athletes) {
    const key = keyOf(athlete) ?? null;
    const group = groups.get(key);
    if (group) group.push(athlete);
    else groups.set(key, [athlete]);
  }
  return [...groups.values()];
}
