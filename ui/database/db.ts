import { get, writable } from 'svelte/store';
import { refreshNetworkStatus } from '../network/refresh-network-status';
import { errorText, invoke } from '../platform/invoke';
import { MEETING_DATABASE } from '../platform/native-contract';
import { DatabaseFileError } from './database-file-error';
import { LocalDb } from './local-db';
import { networkStatus, type NetworkStatus } from './network-status';
import { initSchema } from './schema';
import type { QueryHandle } from './types';
import { WorkstationDB } from './workstation-db';

type Route = 'local' | 'proxy';

/** SQLite's texts for a file whose content it cannot read as a database. */
const DAMAGED_FILE_TEXTS = ['database disk image is malformed', 'file is not a database'];

/** The file's own check found its content broken. */
class FileCheckVerdict extends Error {}

let currentRoute: Route = 'local';
let cachedHandle: QueryHandle | null = null;
// Loaded once for the life of the interface and never closed.
let localConnection: string | null = null;
let pendingSetup: Promise<QueryHandle> | null = null;
// The last local handle whose initialisation completed, whatever the route is now.
let localHandle: QueryHandle | null = null;
// A reloaded page starts from the store's first value while the program may still be connected
// to a host: the first route waits for one answer of the native status, whatever it is.
let firstStatus: Promise<unknown> | null = null;

/** The query handle of the current route: the host's database while connected as a workstation, else the local file. */
export async function getDb(): Promise<QueryHandle> {
  await (firstStatus ??= refreshNetworkStatus().catch(() => undefined));
  const wanted = routeOf(get(networkStatus));
  if (wanted !== currentRoute) {
    console.log(`[DB] Mode change — switching to ${wanted === 'proxy' ? 'workstation proxy' : 'local SQLite'}`);
    cachedHandle = null;
    currentRoute = wanted;
  }
  if (cachedHandle) return cachedHandle;

  if (wanted === 'proxy') {
    console.log('[DB] Using workstation proxy to query host database');
    cachedHandle = new WorkstationDB();
    return cachedHandle;
  }

  return setUpLocalOnce();
}

function routeOf(status: NetworkStatus): Route {
  return status.mode === 'workstation' && status.connected ? 'proxy' : 'local';
}

/**
 * Names the database that `getDb` reaches now: this machine's own file, or the host at its
 * address. What belongs to one database (scans not yet stored in it) is kept under this name.
 */
export function databaseInUse(): string {
  const status = get(networkStatus);
  return routeOf(status) === 'proxy' ? `host ${status.host_address ?? ''}` : 'local';
}

/**
 * This machine's own file, whichever route is current: for what describes the machine itself
 * rather than the shared meetings (its network role).
 */
export async function getLocalDb(): Promise<QueryHandle> {
  return localHandle ?? setUpLocalOnce();
}

// Every caller that arrives during the set-up waits for that same set-up.
function setUpLocalOnce(): Promise<QueryHandle> {
  pendingSetup ??= setUpLocal().finally(() => {
    pendingSetup = null;
  });
  return pendingSetup;
}

async function setUpLocal(): Promise<QueryHandle> {
  console.log('[DB] Using local SQLite database');
  let handle: LocalDb | null = null;
  try {
    localConnection ??= await invoke('plugin:sql|load', { db: MEETING_DATABASE });
    handle = new LocalDb(localConnection);
    await checkHeaderAndSchema(handle);
    await initSchema(handle);
  } catch (error) {
    throw await fileError(error, handle, true);
  }
  localHandle = handle;
  // The route may have moved to the proxy while the initialisation ran.
  if (currentRoute === 'local') cachedHandle = handle;
  handle.holdWritesUntil(checkWholeFileSoon(handle));
  return handle;
}

async function fileError(error: unknown, handle: LocalDb | null, untouched: boolean): Promise<DatabaseFileError> {
  const text = errorText(error);
  const damaged = error instanceof FileCheckVerdict || DAMAGED_FILE_TEXTS.includes(text);
  return new DatabaseFileError(text, handle && (await filePath(handle)), damaged, untouched);
}

/** A damage that the check of the whole file found once the first screen was shown. */
export const fileProblemFound = writable<DatabaseFileError | null>(null);

/**
 * The failure as the local file's own error: the set-up's refusal as it stands, or a statement's
 * failure that says the file is damaged (found while the program runs); null for any other.
 */
export async function fileErrorOf(error: unknown): Promise<DatabaseFileError | null> {
  if (error instanceof DatabaseFileError) return error;
  const text = errorText(error);
  if (!DAMAGED_FILE_TEXTS.includes(text) || currentRoute !== 'local' || !localHandle) return null;
  return new DatabaseFileError(text, await filePath(localHandle), true, false);
}

// Before the first screen, only what every start reads whatever the file's size: its header and
// its schema. A file that is no database, or whose schema is damaged, is refused here.
async function checkHeaderAndSchema(handle: LocalDb): Promise<void> {
  await handle.select('SELECT count(*) AS n FROM sqlite_schema');
}

/**
 * Every page of the file, read once the first screen's own statements are on their way (the
 * bridge runs a database's statements in arrival order). No write reaches the file before the
 * verdict; a damaged file then refuses every write and is named on the screen.
 */
async function checkWholeFileSoon(handle: LocalDb): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
  try {
    const verdict = await handle.select<{ quick_check: string }>('PRAGMA quick_check(1)');
    const problem = verdict.find((row) => row.quick_check !== 'ok');
    if (problem) throw new FileCheckVerdict(problem.quick_check);
  } catch (error) {
    // The schema set-up ran before this check: say nothing of what was written.
    const problem = await fileError(error, handle, false);
    if (!problem.damaged) return;
    fileProblemFound.set(problem);
    throw problem;
  }
}

// SQLite names the file even when it cannot read it.
async function filePath(handle: QueryHandle): Promise<string | null> {
  try {
    const files = await handle.select<{ name: string; file: string }>('PRAGMA database_list');
    return files.find((row) => row.name === 'main')?.file || null;
  } catch {
    return null;
  }
}
