/**
 * Where the arrow keys move the focus in the program's keyboard lists, tab rows and tables. Each
 * answers the index (or cell) that the key moves to, or null for a key that moves nothing there.
 */

/** A list box stops at its ends; a row of tabs goes round. */
export type Run = { axis: 'vertical' | 'horizontal'; wrap: boolean };

export const LIST: Run = { axis: 'vertical', wrap: false };
export const TABS: Run = { axis: 'horizontal', wrap: true };

export function runTarget(key: string, index: number, count: number, run: Run): number | null {
  if (count === 0) return null;
  const [back, forward] = run.axis === 'vertical' ? ['ArrowUp', 'ArrowDown'] : ['ArrowLeft', 'ArrowRight'];
  switch (key) {
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case back:
      return index > 0 ? index - 1 : run.wrap ? count - 1 : 0;
    case forward:
      return index < count - 1 ? index + 1 : run.wrap ? 0 : count - 1;
    default:
      return null;
  }
}

export type Cell = { row: number; col: number };

/**
 * A table whose rows are one stop each: Left and Right move along the row's controls, Up and Down
 * to the next row's control in the same column, except where the control answers Up and Down
 * itself (a choice list), which keeps them.
 */
export function cellTarget(key: string, at: Cell, rows: number, cols: number, ownsUpDown: boolean): Cell | null {
  switch (key) {
    case 'ArrowLeft':
      return at.col > 0 ? { ...at, col: at.col - 1 } : null;
    case 'ArrowRight':
      return at.col < cols - 1 ? { ...at, col: at.col + 1 } : null;
    case 'ArrowUp':
      return !ownsUpDown && at.row > 0 ? { ...at, row: at.row - 1 } : null;
    case 'ArrowDown':
      return !ownsUpDown && at.row < rows - 1 ? { ...at, row: at.row + 1 } : null;
    default:
      return null;
  }
}
