import { get } from 'svelte/store';
import { invoke } from '../platform/invoke';
import type { DbQueryResult, HostQuery } from '../platform/native-contract';
import { networkStatus } from './network-status';
import type { ExecuteResult, QueryHandle } from './types';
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
}

async function forward(sql: string, params: readonly unknown[], kind: QueryKind): Promise<DbQueryResult> {
  // A handle kept from before a disconnect must not reach the native side.
  if (!get(networkStatus).connected) throw new Error('Not connected to a host');
  const answer = await invoke('proxy_query_to_host', {
    query: { sql, params: bindable(params), kind },
  });
  if (answer?.success !== true) {
    const text = typeof answer?.error === 'string' && answer.error !== '' ? answer.error : 'Host query failed';
    console.error(`[WorkstationDB] ${kind === 'select' ? 'SELECT' : 'EXECUTE'} error:`, text, sql);
    throw new Error(text);
  }
  return answer;
}
