import type { QueryHandle } from './types';

/** A column a form writes: the value to store and the word the crew knows the field by. */
export interface Column {
  value: unknown;
  label: string;
}

/** The tables whose rows the set-up forms edit. */
export type EditedTable = 'meetings' | 'teams' | 'athletes' | 'races';

/** An edit refused because another station changed or deleted the row since the form loaded it. */
export class ChangedElsewhereError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ChangedElsewhereError';
  }
}

const blank = (value: unknown): boolean => value === null || value === undefined || value === '';

/**
 * One value as a form shows it: 5, 5.0 and "5" alike, and a missing value like the empty text,
 * since an empty field shows both the same way.
 */
export function sameStoredValue(a: unknown, b: unknown): boolean {
  if (blank(a) || blank(b)) return blank(a) && blank(b);
  return a === b || String(a) === String(b);
}

/** The columns whose value differs from the row the form was filled from, in their given order. */
export function changedColumns(columns: Readonly<Record<string, Column>>, loaded: object): string[] {
  const row = loaded as Readonly<Record<string, unknown>>;
  return Object.keys(columns).filter((name) => !sameStoredValue(columns[name].value, row[name]));
}

export function changedElsewhereText(labels: readonly string[]): string {
  const fields = labels.length > 0 ? `: ${labels.join(', ')}` : '';
  return `Changed at another station since you opened it${fields} — open it again`;
}

export const DELETED_ELSEWHERE = 'Deleted at another station since you opened it — nothing was saved';

export interface RowUpdate {
  table: EditedTable;
  id: number;
  columns: Readonly<Record<string, Column>>;
  /** The row the form was filled from; without it every column is written, unguarded. */
  loaded?: object | null;
  /** SQL assignments written with any change, e.g. a time stamp. */
  touch?: string;
}

/**
 * Given the row the form was filled from, only the columns the form changed are written, and only
 * while each still holds the value the form showed: edits of other fields made meanwhile at
 * another station stay, and an edit of the same field is refused instead of overwritten. One
 * statement, so no other station's write can come between the check and the change.
 */
export async function updateRow(db: QueryHandle, { table, id, columns, loaded: form, touch }: RowUpdate): Promise<void> {
  const loaded = form as Readonly<Record<string, unknown>> | null | undefined;
  const names = loaded ? changedColumns(columns, loaded) : Object.keys(columns);
  if (names.length === 0) return;
  const assignments = [...names.map((name) => `${name} = ?`), ...(touch ? [touch] : [])].join(', ');
  const guards = loaded ? names.map((name) => ` AND ${name} IS ?`).join('') : '';
  const params = [...names.map((name) => columns[name].value ?? null), id, ...(loaded ? names.map((name) => loaded[name] ?? null) : [])];
  const { rowsAffected } = await db.execute(`UPDATE ${table} SET ${assignments} WHERE id = ?${guards}`, params);
  if (rowsAffected > 0 || !loaded) return;
  const [current] = await db.select<Record<string, unknown>>(`SELECT ${names.join(', ')} FROM ${table} WHERE id = ?`, [id]);
  if (!current) throw new ChangedElsewhereError(DELETED_ELSEWHERE);
  const changed = names.filter((name) => !sameStoredValue(current[name], loaded[name]));
  throw new ChangedElsewhereError(changedElsewhereText(changed.map((name) => columns[name].label)));
}
