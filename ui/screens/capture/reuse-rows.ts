type Row = { id: number };

function sameFields(a: object, b: object): boolean {
  const keys = Object.keys(b);
  if (Object.keys(a).length !== keys.length) return false;
  return keys.every((key) => (a as Record<string, unknown>)[key] === (b as Record<string, unknown>)[key]);
}

/**
 * The freshly loaded rows, with every row that did not change replaced by the object already
 * shown, so the list redraws only the rows that changed.
 */
export function reuseUnchangedRows<R extends Row>(shown: readonly R[], loaded: R[]): R[] {
  const byId = new Map(shown.map((row) => [row.id, row]));
  return loaded.map((row) => {
    const previous = byId.get(row.id);
    return previous && sameFields(previous, row) ? previous : row;
  });
}
