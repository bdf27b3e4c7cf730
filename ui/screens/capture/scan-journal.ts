import { errorText, invoke } from '../../platform/invoke';

/**
 * A file of this machine's own, beside the meeting file, that holds each race's scans not yet
 * stored, so that they outlive the page (a crash of the display) and the program (a restart).
 */
export const SCAN_JOURNAL = 'sqlite:unstored-scans.db';

/** Each race's list is replaced whole, so one statement always leaves it consistent. */
const CREATE = 'CREATE TABLE IF NOT EXISTS race_scans (key TEXT PRIMARY KEY, scans TEXT NOT NULL)';

let opened: Promise<string> | null = null;

function journal(): Promise<string> {
  opened ??= (async () => {
    const connection = await invoke('plugin:sql|load', { db: SCAN_JOURNAL });
    await invoke('plugin:sql|execute', { db: connection, query: CREATE, values: [] });
    return connection;
  })().catch((error: unknown) => {
    opened = null;
    throw error;
  });
  return opened;
}

/** Every race's journalled scans, by key. */
export async function readJournal<Scan>(): Promise<Map<string, Scan[]>> {
  const db = await journal();
  const rows = (await invoke('plugin:sql|select', { db, query: 'SELECT key, scans FROM race_scans', values: [] })) as {
    key: string;
    scans: string;
  }[];
  return new Map(rows.map((row) => [row.key, JSON.parse(row.scans) as Scan[]]));
}

/**
 * Writes each race's latest list, one race at a time; a race changed again while its list is being
 * written is written once more afterwards, so a burst of scans costs a few writes, not one each.
 */
export class JournalWriter<Scan> {
  readonly #latest = new Map<string, Scan[]>();
  #writing: Promise<void> | null = null;

  write(key: string, scans: Scan[]): void {
    this.#latest.set(key, scans);
    this.#writing ??= this.#drain().finally(() => {
      this.#writing = null;
    });
  }

  /** Resolves once every list given so far is in the file. */
  async settled(): Promise<void> {
    while (this.#writing) await this.#writing;
  }

  async #drain(): Promise<void> {
    while (this.#latest.size > 0) {
      const [key, scans] = this.#latest.entries().next().value!;
      this.#latest.delete(key);
      try {
        const db = await journal();
        if (scans.length === 0) await invoke('plugin:sql|execute', { db, query: 'DELETE FROM race_scans WHERE key = ?', values: [key] });
        else
          await invoke('plugin:sql|execute', {
            db,
            query: 'INSERT OR REPLACE INTO race_scans (key, scans) VALUES (?, ?)',
            values: [key, JSON.stringify(scans)],
          });
      } catch (error) {
        // The scans are still listed on the screen; only their copy outside the page is missing.
        console.error(`[Capture] Could not keep the scans of ${key} outside the page: ${errorText(error)}`);
      }
    }
  }
}
