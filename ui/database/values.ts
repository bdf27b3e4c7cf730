import type { ExecuteResult } from './types';

/** Missing, null, the empty text, 0 or false. */
export function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === '' || value === 0 || value === false;
}

/** NULL for an empty value, the value itself otherwise. */
export function emptyToNull<T>(value: T | null | undefined): T | null {
  return isEmpty(value) ? null : (value as T);
}

/** Parameters as the native side binds them: a missing value becomes NULL. */
export function bindable(params: readonly unknown[]): unknown[] {
  return Array.from(params, (value) => value ?? null);
}

export function newRowId(result: ExecuteResult): number {
  if (result.lastInsertId === null) throw new Error('The database did not report the new row id');
  return result.lastInsertId;
}
