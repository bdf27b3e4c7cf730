/**
 * `rows` cut into blocks of `size` rows. A block that holds the very rows of the block at its
 * index in `previous` is that same array, so a list redraws only the blocks whose rows changed.
 */
export function sliceIntoBlocks<Row>(rows: readonly Row[], size: number, previous: readonly (readonly Row[])[] = []): (readonly Row[])[] {
  const blocks: (readonly Row[])[] = [];
  for (let start = 0; start < rows.length; start += size) {
    const end = Math.min(start + size, rows.length);
    const before = previous[blocks.length];
    blocks.push(before !== undefined && holdsRows(before, rows, start, end) ? before : rows.slice(start, end));
  }
  return blocks;
}

function holdsRows<Row>(block: readonly Row[], rows: readonly Row[], start: number, end: number): boolean {
  if (block.length !== end - start) return false;
  for (let i = start; i < end; i++) if (block[i - start] !== rows[i]) return false;
  return true;
}
