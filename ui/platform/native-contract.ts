// Every native command and bridge operation the interface calls, with what each takes and answers.
// The native side is src/lib/commands.cpp (commands), the bridges under platform/bridges/, and
// src/lib/permission_set.cpp, which must grant every "plugin:" name below.

declare const shapes: unique symbol;

/** A call's argument and answer types. Only the type holds them: the value is an empty object. */
type Call<Args extends object, Answer> = { readonly [shapes]?: { args: Args; answer: Answer } };

type NoArgs = Record<string, never>;

const call = <Args extends object, Answer>(): Call<Args, Answer> => ({});

export type NetworkMode = 'host' | 'workstation';

export interface NetworkStatus {
  mode: NetworkMode;
  connected: boolean;
  host_address: string | null;
  local_ip: string | null;
}

/** A statement for the host, and the host's answer to it. */
export interface HostQuery {
  sql: string;
  params: unknown[];
  kind: 'select' | 'execute';
}

export interface DbQueryResult {
  success?: boolean;
  data?: Record<string, unknown>[] | null;
  error?: string | null;
  rowsAffected?: number | null;
  lastInsertId?: number | null;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

type Statement = { db: string; query: string; values: unknown[] };

/** The meeting file, by the connection text the native side preloads (src/lib/program_config.hpp). */
export const MEETING_DATABASE = 'sqlite:vexo.db';

export const NATIVE_CONTRACT = {
  set_network_mode: call<{ mode: string }, null>(),
  get_network_status: call<NoArgs, NetworkStatus>(),
  start_as_host: call<{ port: number | null }, null>(),
  connect_to_host: call<{ hostip: string; port: number | null }, null>(),
  discover_hosts: call<NoArgs, string[]>(),
  proxy_query_to_host: call<{ query: HostQuery }, DbQueryResult>(),
  // The answer is the name of the loaded database, for the statements that follow.
  'plugin:sql|load': call<{ db: string }, string>(),
  'plugin:sql|select': call<Statement, Record<string, unknown>[]>(),
  // [rows affected, last insert id]
  'plugin:sql|execute': call<Statement, [number, number]>(),
  // One entry per statement, in order: [rows affected, last insert id], or the text of its failure.
  'plugin:sql|execute_batch': call<{ db: string; statements: { query: string; values: unknown[] }[] }, ([number, number] | string)[]>(),
  // The picked path, the picked paths when `multiple`, or null when the user chose none.
  'plugin:dialog|open': call<{ multiple?: boolean; filters?: FileFilter[] }, string | string[] | null>(),
  'plugin:fs|read_file': call<{ path: string }, number[]>(),
};

export type NativeName = keyof typeof NATIVE_CONTRACT;

type ShapesOf<N extends NativeName> = NonNullable<(typeof NATIVE_CONTRACT)[N][typeof shapes]>;

export type ArgsOf<N extends NativeName> = ShapesOf<N>['args'];

export type AnswerOf<N extends NativeName> = ShapesOf<N>['answer'];

/** Every name of the contract, at run time. */
export const NATIVE_NAMES = Object.keys(NATIVE_CONTRACT) as NativeName[];
