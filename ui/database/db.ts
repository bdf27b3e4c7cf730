import { get } from 'svelte/store';
import { invoke } from '../platform/invoke';
import { LocalDb } from './local-db';
import { networkStatus } from './network-status';
import { initSchema } from './schema';
import type { QueryHandle } from './types';
import { WorkstationDB } from './workstation-db';

type Route = 'local' | 'proxy';

const LOCAL_DATABASE = 'sqlite:vexo.db';

let currentRoute: Route = 'local';
let cachedHandle: QueryHandle | null = null;
// Loaded once for the life of the interface and never closed.
let localConnection: string | null = null;
let pendingSetup: Promise<QueryHandle> | null = null;
// The last local handle whose initialisation completed, whatever the route is now.
let localHandle: QueryHandle | null = null;

/** The query handle of the current route: the host's database while connected as a workstation, else the local file. */
export async function getDb(): Promise<QueryHandle> {
  const status = get(networkStatus);
  const wanted: Route = status.mode === 'workstation' && status.connected ? 'proxy' : 'local';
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
  localConnection ??= await invoke('plugin:sql|load', { db: LOCAL_DATABASE });
  const handle = new LocalDb(localConnection);
  await initSchema(handle);
  localHandle = handle;
  // The route may have moved to the proxy while the initialisation ran.
  if (currentRoute === 'local') cachedHandle = handle;
  return handle;
}
