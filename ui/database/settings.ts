import { getDb, getLocalDb } from './db';
import type { QueryHandle } from './types';

export const SETTING_KEYS = {
  AUTO_ALLOCATE_ON_IMPORT: 'alloc.auto_on_import',
  AUTO_ALLOCATE_ON_SAVE: 'alloc.auto_on_save',
  DEFAULT_PRINTER: 'print.default_printer',
  SKIP_PRINT_DIALOG: 'print.skip_dialog',
  NETWORK_MODE: 'network.mode',
  NETWORK_HOST_IP: 'network.host_ip',
  NETWORK_HOST_PORT: 'network.host_port',
  POINTS_SYSTEM: 'points_system',
  TEAM_SCORERS: 'team_scorers',
  MEDAL_BANDS: 'medal_bands',
} as const;

/** The key of a meeting's own setting: meeting.<id>.<name>. */
export function meetingSettingKey(meetingId: number, name: string): string {
  return `meeting.${meetingId}.${name}`;
}

// A workstation's network role is its own: stored on the host, a workstation's Save would turn
// the host's own settings into a workstation's.
const MACHINE_KEYS: ReadonlySet<string> = new Set([SETTING_KEYS.NETWORK_MODE, SETTING_KEYS.NETWORK_HOST_IP, SETTING_KEYS.NETWORK_HOST_PORT]);

function handleFor(key: string): Promise<QueryHandle> {
  return MACHINE_KEYS.has(key) ? getLocalDb() : getDb();
}

/** A stored value that is not JSON is answered as its raw text; a stored null stays null. */
export async function getSetting<T = unknown>(key: string, defaultValue: T | null = null): Promise<T | null> {
  const db = await handleFor(key);
  const rows = await db.select<{ value: string | null }>('SELECT value FROM settings WHERE key = ?', [key]);
  if (rows.length === 0) return defaultValue;
  const stored = rows[0].value;
  if (stored === null) return null;
  try {
    return JSON.parse(stored) as T;
  } catch {
    return stored as T;
  }
}

export async function setSetting(key: string, value: unknown): Promise<void> {
  const db = await handleFor(key);
  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [key, JSON.stringify(value ?? null)]);
}
