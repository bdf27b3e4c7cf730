import { get } from 'svelte/store';
import { invoke } from '../platform/invoke';
import type { DbQueryResult, HostQuery } from '../platform/native-contract';
import { networkStatus } from './network-status';
import type { BatchAnswer, BatchStatement, ExecuteResult, QueryHandle } from './types';
import { bindable } from './values';
import { whileSaving } from './writes-in-flight';

type QueryKind = HostQuery['kind'];

/** Hands every statement to the host this workstation is connected to. */
export class WorkstationDB implements QueryHandle {
  async select<R = Record<string, unknown>>(sql: string, params: readonly unknown[] = []): Promise<R[]> {
    const answer = await forward(sql, params, 'select');
    return (answer.data ?? []) as R[];
  }

  async execute(sql: string, params: readonly unknown[] = []): Promise<ExecuteResult> {
    const answer = await whileSaving(forward(sql, params, 'execute'));
    return { lastInsertId: answer.lastInsertId ?? null, rowsAffected: answer.rowsAffected ?? 0 };
  }

  /**
   * Each statement forwarded on its own, in order, as the host's protocol has it. Once the
   * forwarding itself fails (no host, a lost connection), the rest are not sent and answer that
   * failure.
   */
  async executeBatch(statements: readonly BatchStatement[]): Promise<BatchAnswer[]> {
    const answers: BatchAnswer[] = [];
    let unsent: Error | null = null;
    for (const { sql, params = [] } of statements) {
      if (unsent) {
        answers.push(unsent);
        continue;
      }
      try {
        answers.push(await this.execute(sql, params));
      } catch (error) {
        const failure = error instanceof Error ? error : new Error(String(error));
        if (!(failure instanceof HostRefusal)) unsent = failure;
        answers.push(failure);
      }
    }
    return answers;
  }
}

/** The host ran the statement and refused it: the connection itself is sound. */
class HostRefusal extends Error {}

async function forward(sql: string, params: readonly unknown[], kind: QueryKind): Promise<DbQueryResult> {
  // A handle kept from before a disconnect must not reach the native side.
  if (!get(networkStatus).connected) throw new Error('Not connected to a host');
  const answer = await invoke('proxy_query_to_host', {
    query: { sql, params: bindable(params), kind },
  });
  if (answer?.success !== true) {
    const text = typeof answer?.error === 'string' && answer.error !== '' ? answer.error : 'Host query failed';
    console.error(`[WorkstationDB] ${kind === 'select' ? 'SELECT' : 'EXECUTE'} error:`, text, sql);
    throw new HostRefusal(text);
  }
  return answer;
}
