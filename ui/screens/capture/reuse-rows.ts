type Row = { id: number };

/**
 * The freshly loaded rows, with every row that did not change replaced by the object already
 * shown, so the list redraws only the rows that changed. All rows of one statement carry the same
 * columns: those are compared once, and then only the values of each row.
 */
export function reuseUnchangedRows<R extends Row>(shown: readonly R[], loaded: R[]): R[] {
  if (shown.length === 0 || loaded.length === 0) return loaded;
  const columns = Object.keys(loaded[0]) as (keyof R)[];
  if (!hasColumns(shown[0], columns)) return loaded;
  const byId = new Map(shown.map((row) => [row.id, row]));
  return loaded.map((row) => {
    const previous = byId.get(row.id);
    return previous !== undefined && sameValues(previous, row, columns) ? previous : row;
  });
}

function hasColumns(row: object, columns: readonly PropertyKey[]): boolean {
  return Object.keys(row).length === columns.length && columns.every((column) => Object.hasOwn(row, column));
}

function sameValues<R>(a: R, b: R, columns: readonly (keyof R)[]): boolean {
  for (const column of columns) if (a[column] !== b[column]) return false;
  return true;
}
