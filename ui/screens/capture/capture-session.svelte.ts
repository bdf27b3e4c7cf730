import {
  addFinishPlace,
  assignAthleteToPlace,
  clearRaceFinishes,
  getAthletes,
  getDb,
  getFinishes,
  getRace,
  setFinishTime,
  updateRace,
  type AthleteListRow,
  type FinishListRow,
  type RaceRow,
  type RaceStatus,
} from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { ActionQueue } from './action-queue';
import { askYesNo } from './confirm-box';
import { cleanScannedTime, readBib } from './entry-text';
import { reuseUnchangedRows } from './reuse-rows';

export type CaptureMode = 'order' | 'times';

/** What the scan field reads: bibs in finishing order, or time barcodes. */
export const CAPTURE_MODES: readonly { mode: CaptureMode; label: string; placeholder: string }[] = [
  { mode: 'order', label: '🏁 Finish Order', placeholder: '🔍 Scan or type bib number…' },
  { mode: 'times', label: '⏱ Scan Times', placeholder: '⏱ Scan time barcode…' },
];

const hasNoTime = (row: FinishListRow): boolean => row.finish_time === null || row.finish_time === '';

/**
 * The recording of one race on the capture screen. Every data action goes through one queue, so
 * a quick second scan sees the first one's place and finisher and no place is handed out twice.
 */
export class CaptureSession {
  readonly meetingId: number;
  readonly raceId: number;

  loading = $state(true);
  loadFailed = $state(false);
  race = $state<RaceRow | null>(null);
  finishes = $state.raw<FinishListRow[]>([]);
  mode = $state<CaptureMode>('order');
  timeTexts = $state<Record<number, string>>({});
  saving = $state<Record<number, boolean>>({});
  /** The place this screen stored last, a fresh record each time so the list brings it into view even when the number repeats. */
  newest = $state.raw<{ place: number } | null>(null);

  /** Looked up by bib only; an athlete added later is found after the screen opens again. */
  #athletes: AthleteListRow[] = [];
  /** The place most recently handed out; the screen's own, never recomputed from the rows. */
  #lastPlace = 0;
  #queue = new ActionQueue();

  constructor(meetingId: number, raceId: number) {
    this.meetingId = meetingId;
    this.raceId = raceId;
  }

  open(): Promise<void> {
    return this.#queue.run(async () => {
      try {
        const [race, finishes, athletes] = await Promise.all([
          getRace(this.raceId),
          getFinishes(this.raceId),
          getAthletes(this.meetingId),
        ]);
        this.race = race && race.meeting_id === this.meetingId ? race : null;
        this.finishes = finishes;
        this.#athletes = athletes;
        this.#lastPlace = finishes.length;
        this.timeTexts = Object.fromEntries(finishes.map((row) => [row.place, row.finish_time ?? '']));
      } catch (error) {
        this.loadFailed = true;
        toastError(`Load error: ${errorText(error)}`);
      } finally {
        this.loading = false;
      }
    });
  }

  /** Resolves true when the entry reached the database (the scan field then takes the focus back). */
  enter(text: string): Promise<boolean> {
    const entry = text.trim();
    if (entry === '') return Promise.resolve(false);
    const mode = this.mode;
    return this.#queue.run(() => (mode === 'order' ? this.#recordBib(entry) : this.#recordScannedTime(entry)));
  }

  async #recordBib(entry: string): Promise<boolean> {
    const bib = readBib(entry);
    if (bib === null) {
      toastWarn(`Invalid bib: ${entry}`);
      return false;
    }
    const athlete = this.#athleteWithBib(bib);
    if (!athlete) {
      toastWarn(`Bib ${bib} not found`);
      return false;
    }
    if (this.#holds(athlete)) {
      toastWarn(`${athlete.first_name} ${athlete.last_name} already recorded`);
      return false;
    }
    let place = ++this.#lastPlace;
    try {
      while (!(await addFinishPlace(this.raceId, place, athlete.id))) {
        // Another screen on this race stored the place first: take the one after the largest now stored.
        this.finishes = reuseUnchangedRows(this.finishes, await getFinishes(this.raceId));
        const largest = this.finishes.at(-1)?.place ?? 0;
        if (this.#holds(athlete)) {
          this.#lastPlace = largest;
          toastWarn(`${athlete.first_name} ${athlete.last_name} already recorded`);
          return true;
        }
        if (largest < place) throw new Error(`Place #${place} was not stored`);
        place = largest + 1;
        this.#lastPlace = place;
      }
    } catch (error) {
      this.#lastPlace = place - 1;
      toastError(errorText(error));
      return true;
    }
    await this.#reloadFinishes();
    this.timeTexts[place] = '';
    this.newest = { place };
    toastSuccess(`#${place} — ${athlete.last_name} ${athlete.first_name}`);
    return true;
  }

  #holds(athlete: AthleteListRow): boolean {
    return this.finishes.some((row) => row.athlete_id === athlete.id);
  }

  async #recordScannedTime(entry: string): Promise<boolean> {
    const time = cleanScannedTime(entry);
    if (!time.includes(':')) {
      toastWarn(`Invalid time: ${entry}`);
      return false;
    }
    const row = this.finishes.find(hasNoTime);
    if (!row) {
      toastWarn('All places already have times');
      return false;
    }
    try {
      await setFinishTime(this.raceId, row.place, time, 'scan');
    } catch (error) {
      toastError(errorText(error));
      return true;
    }
    await this.#reloadFinishes();
    this.timeTexts[row.place] = time;
    toastSuccess(`Time ${time} → place #${row.place}`);
    return true;
  }

  /** Stores the time typed for a place as it stands, without any check of its form. */
  saveTypedTime(place: number): Promise<void> {
    const time = (this.timeTexts[place] ?? '').trim();
    if (time === '') return Promise.resolve();
    this.saving[place] = true;
    return this.#queue.run(async () => {
      try {
        await setFinishTime(this.raceId, place, time, 'manual');
        await this.#reloadFinishes();
        toastSuccess(`Time saved for place #${place}`);
      } catch (error) {
        toastError(errorText(error));
      } finally {
        delete this.saving[place];
      }
    });
  }

  undoLast(): Promise<void> {
    return this.#queue.run(async () => {
      const last = this.finishes.at(-1);
      if (!last) return;
      try {
        if (!(await askYesNo(`Remove place #${last.place} (${last.last_name ?? 'unassigned'})?`))) return;
        const db = await getDb();
        await db.execute('DELETE FROM finishes WHERE id = ?', [last.id]);
      } catch (error) {
        toastError(errorText(error));
        return;
      }
      this.#lastPlace -= 1;
      await this.#reloadFinishes();
      toastSuccess('Last entry removed');
    });
  }

  /** Resolves true when the athlete was assigned (the dialog then closes). */
  assign(place: number, bibText: string): Promise<boolean> {
    return this.#queue.run(async () => {
      const bib = readBib(bibText);
      const athlete = bib === null ? undefined : this.#athleteWithBib(bib);
      if (!athlete) {
        toastError(`Bib ${bibText} not found`);
        return false;
      }
      try {
        await assignAthleteToPlace(this.raceId, place, athlete.id);
      } catch (error) {
        toastError(errorText(error));
        return false;
      }
      await this.#reloadFinishes();
      toastSuccess('Athlete assigned');
      return true;
    });
  }

  /** Writes the race back as loaded with only its status changed. */
  markRace(status: Extract<RaceStatus, 'active' | 'finished'>): Promise<void> {
    return this.#queue.run(async () => {
      const race = this.race;
      if (!race) return;
      try {
        await updateRace(race.id, { ...race, status });
      } catch (error) {
        toastError(errorText(error));
        return;
      }
      this.race = { ...race, status };
      toastSuccess(`Race marked as ${status}`);
    });
  }

  clearRace(): Promise<void> {
    return this.#queue.run(async () => {
      try {
        if (!(await askYesNo('Clear ALL finish data for this race? This cannot be undone.'))) return;
        await clearRaceFinishes(this.raceId);
      } catch (error) {
        toastError(errorText(error));
        return;
      }
      this.finishes = [];
      this.#lastPlace = 0;
      this.timeTexts = {};
      toastSuccess('Race cleared');
    });
  }

  #athleteWithBib(bib: number): AthleteListRow | undefined {
    return this.#athletes.find((athlete) => athlete.bib_number === bib);
  }

  /** A change is already stored when this runs, so a failed reload is reported on its own. */
  async #reloadFinishes(): Promise<void> {
    try {
      this.finishes = reuseUnchangedRows(this.finishes, await getFinishes(this.raceId));
    } catch (error) {
      toastError(errorText(error));
    }
  }
}
