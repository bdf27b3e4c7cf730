import { writeScanJournal } from '../../database';
import { errorText } from '../../platform/invoke';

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
    for (const [key, scans] of this.#latest) {
      this.#latest.delete(key);
      try {
        await writeScanJournal(key, scans);
      } catch (error) {
        // The scans are still listed on the screen; only their copy outside the page is missing.
        console.error(`[Capture] Could not keep the scans of ${key} outside the page: ${errorText(error)}`);
      }
    }
  }
}
