import { invoke } from '../platform/invoke';
import { LocalDb } from './local-db';

/**
 * A file of this machine's own, beside the meeting file, that holds each race's scans not yet
 * stored, so that they outlive the page (a crash of the display) and the program (a restart).
 */
export const SCAN_JOURNAL = 'sqlite:unstored-scans.db';

/** Each race's list is replaced whole, so one statement always leaves it consistent. */
const CREATE = 'CREATE TABLE IF NOT EXISTS race_scans (key TEXT PRIMARY KEY, scans TEXT NOT NULL)';

let opened: Promise<LocalDb> | null = null;

function journal(): Promise<LocalDb> {
  opened ??= (async () => {
    const db = new LocalDb(await invoke('plugin:sql|load', { db: SCAN_JOURNAL }));
    await db.execute(CREATE);
    return db;
  })().catch((error: unknown) => {
    opened = null;
    throw error;
  });
  return opened;
}

/** Every race's journalled scans, by key. */
export async function readScanJournal<Scan>(): Promise<Map<string, Scan[]>> {
  const rows = await (await journal()).select<{ key: string; scans: string }>('SELECT key, scans FROM race_scans');
  return new Map(rows.map((row) => [row.key, JSON.parse(row.scans) as Scan[]]));
}

/** Replaces the race's journalled scans; an empty list removes them. */
export async function writeScanJournal<Scan>(key: string, scans: readonly Scan[]): Promise<void> {
  const db = await journal();
  if (scans.length === 0) await db.execute('DELETE FROM race_scans WHERE key = ?', [key]);
  else await db.execute('INSERT OR REPLACE INTO race_scans (key, scans) VALUES (?, ?)', [key, JSON.stringify(scans)]);
}
