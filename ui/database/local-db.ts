import { invoke } from '../platform/invoke';
import type { BatchAnswer, BatchStatement, ExecuteResult, QueryHandle } from './types';
import { bindable } from './values';
import { whileSaving } from './writes-in-flight';

/** Runs statements on this machine's database file through the SQL bridge. */
export class LocalDb implements QueryHandle {
  #writable: Promise<void> = Promise.resolve();

  constructor(private readonly connection: string) {}

  /** Writes wait for `verdict`, and fail with its failure. */
  holdWritesUntil(verdict: Promise<void>): void {
    this.#writable = verdict;
    // Nobody may write for a while; the failure is not lost meanwhile.
    verdict.catch(() => {});
  }

  select<R = Record<string, unknown>>(sql: string, params: readonly unknown[] = []): Promise<R[]> {
    return invoke('plugin:sql|select', { db: this.connection, query: sql, values: bindable(params) }) as Promise<R[]>;
  }

  async execute(sql: string, params: readonly unknown[] = []): Promise<ExecuteResult> {
    const [rowsAffected, lastInsertId] = await whileSaving(
      this.#writable.then(() =>
        invoke('plugin:sql|execute', {
          db: this.connection,
          query: sql,
          values: bindable(params),
        }),
      ),
    );
    return { lastInsertId, rowsAffected };
  }

  async executeBatch(statements: readonly BatchStatement[]): Promise<BatchAnswer[]> {
    const answers = await whileSaving(
      this.#writable.then(() =>
        invoke('plugin:sql|execute_batch', {
          db: this.connection,
          statements: statements.map(({ sql, params = [] }) => ({ query: sql, values: bindable(params) })),
        }),
      ),
    );
    return answers.map((answer) => (typeof answer === 'string' ? new Error(answer) : { lastInsertId: answer[1], rowsAffected: answer[0] }));
  }
}
