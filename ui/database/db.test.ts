import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { NetworkStatus } from './network-status';
import type { QueryHandle } from './types';
import type { DatabaseFileError as FileError } from './database-file-error';

vi.mock('../platform/invoke', async (original) => ({ ...(await original<object>()), invoke: vi.fn() }));

type Answer = (args: Record<string, unknown>) => unknown;

/** A stand-in for the native side that answers like the SQL bridge and the proxy command. */
interface NativeDouble {
  calls: { cmd: string; args: Record<string, unknown> }[];
  answers: Record<string, Answer>;
}

const host: NetworkStatus = { mode: 'host', connected: false, host_address: null, local_ip: null };
const connectedWorkstation: NetworkStatus = {
  mode: 'workstation',
  connected: true,
  host_address: '127.0.0.1:5900',
  local_ip: null,
};

let native: NativeDouble;
let log: MockInstance<typeof console.log>;
let errorLog: MockInstance<typeof console.error>;
let getDb: () => Promise<QueryHandle>;
let setStatus: (status: NetworkStatus) => void;
let WorkstationDB: typeof import('./workstation-db').WorkstationDB;
let DatabaseFileError: typeof FileError;

const callsTo = (cmd: string) => native.calls.filter((call) => call.cmd === cmd);
const logLines = () => log.mock.calls.map((args: unknown[]) => args.join(' '));

beforeEach(async () => {
  // A fresh module graph gives each test the routing state of a freshly started interface.
  vi.resetModules();
  const { invoke } = await import('../platform/invoke');
  native = {
    calls: [],
    answers: {
      'plugin:sql|load': (args) => args.db,
      'plugin:sql|execute': () => [0, 0],
      'plugin:sql|select': () => [],
      proxy_query_to_host: () => ({ success: true, data: [] }),
    },
  };
  vi.mocked(invoke).mockImplementation(async (cmd: string, args: Record<string, unknown> = {}) => {
    native.calls.push({ cmd, args });
    await Promise.resolve();
    return native.answers[cmd](args as Record<string, unknown>) as never;
  });
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  errorLog = vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ getDb } = await import('./db'));
  ({ WorkstationDB } = await import('./workstation-db'));
  ({ DatabaseFileError } = await import('./database-file-error'));
  const { networkStatus } = await import('./network-status');
  setStatus = (status) => networkStatus.set(status);
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('getDb on the local route', () => {
  it('sets up once for callers that arrive together, and hands out the handle only after the schema', async () => {
    const handles = await Promise.all([getDb(), getDb(), getDb()]);
    expect(new Set(handles).size).toBe(1);
    expect(callsTo('plugin:sql|load')).toEqual([{ cmd: 'plugin:sql|load', args: { db: 'sqlite:vexo.db' } }]);
    expect(callsTo('plugin:sql|execute')).toHaveLength(35);
    expect(logLines()).toEqual(['[DB] Using local SQLite database']);

    await handles[0].select('SELECT 1');
    expect(native.calls.at(-1)).toEqual({
      cmd: 'plugin:sql|select',
      args: { db: 'sqlite:vexo.db', query: 'SELECT 1', values: [] },
    });
    expect(await getDb()).toBe(handles[0]);
    expect(callsTo('plugin:sql|execute')).toHaveLength(35);
  });

  it('talks to the connection text that load answered', async () => {
    native.answers['plugin:sql|load'] = () => 'sqlite:/tmp/elsewhere/vexo.db';
    const db = await getDb();
    await db.select('SELECT 1');
    expect(native.calls.at(-1)?.args.db).toBe('sqlite:/tmp/elsewhere/vexo.db');
  });

  it("turns the bridge's pair into the last row id and the changed-row count, and binds missing values as NULL", async () => {
    const db = await getDb();
    native.answers['plugin:sql|execute'] = () => [2, 17];
    const result = await db.execute('UPDATE t SET a = ?, b = ?', [undefined, 'x']);
    expect(result).toEqual({ lastInsertId: 17, rowsAffected: 2 });
    expect(native.calls.at(-1)?.args.values).toEqual([null, 'x']);
  });

  it.each([
    ['the load', 'plugin:sql|load', () => true],
    ['a CREATE statement', 'plugin:sql|execute', (args: Record<string, unknown>) => String(args.query).includes('teams')],
  ])('fails every waiting caller when %s fails, caches nothing and tries again next time', async (_, cmd, failsOn) => {
    const original = native.answers[cmd];
    native.answers[cmd] = (args) => {
      if (failsOn(args)) throw new Error('unable to open database file');
      return original(args);
    };
    const outcomes = await Promise.allSettled([getDb(), getDb()]);
    for (const outcome of outcomes) {
      expect(outcome.status).toBe('rejected');
      expect((outcome as PromiseRejectedResult).reason).toEqual(new DatabaseFileError('unable to open database file', null, false));
    }
    const loadsAfterFailure = callsTo('plugin:sql|load').length;

    native.answers[cmd] = original;
    const db = await getDb();
    expect(db).toBeDefined();
    expect(logLines()).toEqual(['[DB] Using local SQLite database', '[DB] Using local SQLite database']);
    // A file that did load is not loaded a second time.
    expect(callsTo('plugin:sql|load')).toHaveLength(cmd === 'plugin:sql|load' ? 2 : 1);
    expect(loadsAfterFailure).toBe(1);
  });

  it('refuses a file whose header or schema cannot be read before the set-up writes anything, and names the file', async () => {
    const file = '/config/org.brackenfold.vexo/vexo.db';
    native.answers['plugin:sql|select'] = (args) => {
      if (args.query === 'SELECT count(*) AS n FROM sqlite_schema') throw new Error('file is not a database');
      if (args.query === 'PRAGMA database_list') return [{ seq: 0, name: 'main', file }];
      return [];
    };
    const failure = await getDb().catch((error: unknown) => error);
    expect(failure).toEqual(new DatabaseFileError('file is not a database', file, true));
    expect(callsTo('plugin:sql|execute')).toEqual([]);
    expect(callsTo('plugin:sql|select').map((call) => call.args.query)).not.toContain('PRAGMA quick_check(1)');
  });

  it.each([
    ['answers a problem', () => [{ quick_check: '*** in database main ***\nPage 3: btreeInitPage() returns error code 11' }]],
    [
      'fails',
      () => {
        throw new Error('database disk image is malformed');
      },
    ],
  ])('reads the whole file after the first statements, and lets no write in when that check %s', async (_, check) => {
    const file = '/config/org.brackenfold.vexo/vexo.db';
    native.answers['plugin:sql|select'] = (args) => {
      if (args.query === 'PRAGMA quick_check(1)') return check();
      if (args.query === 'PRAGMA database_list') return [{ seq: 0, name: 'main', file }];
      return [];
    };
    const { fileProblemFound } = await import('./db');
    const found: unknown[] = [];
    fileProblemFound.subscribe((problem) => found.push(problem));
    const db = await getDb();
    const executesOfSetUp = callsTo('plugin:sql|execute').length;
    // The first screen's statements, sent as soon as it has the handle.
    const [meetings, write] = await Promise.allSettled([
      db.select('SELECT * FROM meetings'),
      db.execute('INSERT INTO meetings (name) VALUES (?)', ['x']),
    ]);
    expect(meetings.status).toBe('fulfilled');
    const queries = callsTo('plugin:sql|select').map((call) => call.args.query);
    expect(queries.indexOf('SELECT * FROM meetings')).toBeLessThan(queries.indexOf('PRAGMA quick_check(1)'));

    expect(write.status).toBe('rejected');
    const problem = (write as PromiseRejectedResult).reason;
    expect(problem).toBeInstanceOf(DatabaseFileError);
    expect(problem).toMatchObject({
      file,
      damaged: true,
      untouched: false,
      message: expect.stringMatching(/^(\*\*\* in database main|database disk image is malformed)/),
    });
    expect(found).toEqual([null, problem]);
    await expect(db.executeBatch([{ sql: 'DELETE FROM meetings' }])).rejects.toBe(problem);
    expect(callsTo('plugin:sql|execute')).toHaveLength(executesOfSetUp);
  });

  it('lets writes through once the whole file is found sound', async () => {
    native.answers['plugin:sql|select'] = (args) => (args.query === 'PRAGMA quick_check(1)' ? [{ quick_check: 'ok' }] : []);
    native.answers['plugin:sql|execute'] = () => [1, 5];
    const db = await getDb();
    await expect(db.execute('INSERT INTO meetings (name) VALUES (?)', ['x'])).resolves.toEqual({ lastInsertId: 5, rowsAffected: 1 });
  });

  it('takes the route from the native status before its first statement', async () => {
    native.answers.get_network_status = () => connectedWorkstation;
    const db = await getDb();
    expect(db).toBeInstanceOf(WorkstationDB);
    expect(callsTo('plugin:sql|load')).toEqual([]);
    // Only the first call waits for the native status.
    await getDb();
    expect(callsTo('get_network_status')).toHaveLength(1);
  });

  it.each([
    ['a workstation that is not connected', { ...host, mode: 'workstation' as const }],
    ['a host that is serving', { ...host, connected: true }],
  ])('stays local for %s', async (_, status) => {
    await getDb();
    setStatus(status);
    await getDb();
    expect(logLines()).toEqual(['[DB] Using local SQLite database']);
    expect(callsTo('proxy_query_to_host')).toHaveLength(0);
  });
});

describe('getDb across route changes', () => {
  it('switches to a fresh proxy and back to a freshly initialised local handle without a second load', async () => {
    const local = await getDb();
    setStatus(connectedWorkstation);
    const proxy = await getDb();
    expect(proxy).toBeInstanceOf(WorkstationDB);
    expect(await getDb()).toBe(proxy);
    await proxy.select('SELECT * FROM meetings WHERE id = ?', [4]);
    expect(callsTo('proxy_query_to_host').map((call) => call.args)).toEqual([
      { query: { sql: 'SELECT * FROM meetings WHERE id = ?', params: [4], kind: 'select' } },
    ]);

    setStatus(host);
    const localAgain = await getDb();
    expect(localAgain).not.toBe(local);
    expect(localAgain).not.toBeInstanceOf(WorkstationDB);
    expect(callsTo('plugin:sql|load')).toHaveLength(1);
    expect(callsTo('plugin:sql|execute')).toHaveLength(70);

    setStatus(connectedWorkstation);
    expect(await getDb()).not.toBe(proxy);

    expect(logLines()).toEqual([
      '[DB] Using local SQLite database',
      '[DB] Mode change — switching to workstation proxy',
      '[DB] Using workstation proxy to query host database',
      '[DB] Mode change — switching to local SQLite',
      '[DB] Using local SQLite database',
      '[DB] Mode change — switching to workstation proxy',
      '[DB] Using workstation proxy to query host database',
    ]);
  });

  it('does not let a local set-up that finishes after a switch to the proxy replace the proxy', async () => {
    const pendingLocal = getDb();
    setStatus(connectedWorkstation);
    const proxy = await getDb();
    await pendingLocal;
    expect(await getDb()).toBe(proxy);
  });
});

describe('WorkstationDB', () => {
  let db: QueryHandle;
  beforeEach(() => {
    setStatus(connectedWorkstation);
    db = new WorkstationDB();
  });

  it('sends a missing parameter as null and reads an execute answer', async () => {
    native.answers.proxy_query_to_host = () => ({ success: true, rowsAffected: 1, lastInsertId: 42 });
    await expect(db.execute('INSERT INTO t VALUES (?, ?)', ['a', undefined])).resolves.toEqual({
      lastInsertId: 42,
      rowsAffected: 1,
    });
    expect(callsTo('proxy_query_to_host')[0].args).toEqual({
      query: { sql: 'INSERT INTO t VALUES (?, ?)', params: ['a', null], kind: 'execute' },
    });
  });

  it('reads answers without their optional fields', async () => {
    native.answers.proxy_query_to_host = () => ({ success: true });
    await expect(db.execute('DELETE FROM t')).resolves.toEqual({ lastInsertId: null, rowsAffected: 0 });
    await expect(db.select('SELECT 1')).resolves.toEqual([]);
    expect(callsTo('proxy_query_to_host')[1].args).toEqual({ query: { sql: 'SELECT 1', params: [], kind: 'select' } });
  });

  it('refuses without calling the native side once the store says not connected', async () => {
    setStatus({ ...connectedWorkstation, connected: false });
    await expect(db.select('SELECT 1')).rejects.toThrow(new Error('Not connected to a host'));
    await expect(db.execute('DELETE FROM t')).rejects.toThrow(new Error('Not connected to a host'));
    expect(callsTo('proxy_query_to_host')).toHaveLength(0);
  });

  it.each([
    ['select', { success: false, error: 'no such table: meetingz' }, 'no such table: meetingz', 'SELECT'],
    [
      'execute',
      { success: false, error: 'UNIQUE constraint failed: teams.meeting_id, teams.short_code' },
      'UNIQUE constraint failed: teams.meeting_id, teams.short_code',
      'EXECUTE',
    ],
    ['select', { success: false }, 'Host query failed', 'SELECT'],
    ['execute', { success: false, error: '' }, 'Host query failed', 'EXECUTE'],
    ['select', null, 'Host query failed', 'SELECT'],
    ['execute', { error: 'half an answer' }, 'half an answer', 'EXECUTE'],
  ] as const)('fails a %s answered with %j as "%s" and logs it', async (kind, answer, text, label) => {
    native.answers.proxy_query_to_host = () => answer;
    const sql = 'SELECT * FROM meetingz';
    await expect(kind === 'select' ? db.select(sql) : db.execute(sql)).rejects.toThrow(new Error(text));
    expect(errorLog.mock.calls).toEqual([[`[WorkstationDB] ${label} error:`, text, sql]]);
  });

  it('forwards a batch as one statement after another; a refused one leaves the rest, a failed forwarding sends no more', async () => {
    const answers: unknown[] = [
      { success: true, rowsAffected: 1, lastInsertId: 7 },
      { success: false, error: 'UNIQUE constraint failed: athletes.meeting_id, athletes.bib_number' },
      { success: true, rowsAffected: 1, lastInsertId: 8 },
      new Error('Lost the connection to the host'),
    ];
    native.answers.proxy_query_to_host = () => {
      const answer = answers.shift();
      if (answer instanceof Error) throw answer;
      return answer;
    };
    const statements = [1, 2, 3, 4, 5].map((bib) => ({ sql: 'INSERT INTO athletes (bib_number) VALUES (?)', params: [bib] }));
    const results = await db.executeBatch(statements);
    expect(results.map((r) => (r instanceof Error ? r.message : r))).toEqual([
      { lastInsertId: 7, rowsAffected: 1 },
      'UNIQUE constraint failed: athletes.meeting_id, athletes.bib_number',
      { lastInsertId: 8, rowsAffected: 1 },
      'Lost the connection to the host',
      'Lost the connection to the host',
    ]);
    expect(callsTo('proxy_query_to_host').map((call) => call.args)).toEqual(
      [1, 2, 3, 4].map((bib) => ({ query: { sql: 'INSERT INTO athletes (bib_number) VALUES (?)', params: [bib], kind: 'execute' } })),
    );
  });

  it("fails with the command's own text when the command fails", async () => {
    native.answers.proxy_query_to_host = () => {
      throw new Error('Failed to connect to host at 127.0.0.1:5900: Connection refused (os error 111)');
    };
    await expect(db.select('SELECT 1')).rejects.toThrow(new Error('Failed to connect to host at 127.0.0.1:5900: Connection refused (os error 111)'));
  });
});
