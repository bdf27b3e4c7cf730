import {
  addFinishPlace,
  assignAthleteToPlace,
  clearRaceFinishes,
  databaseInUse,
  getAllAthleteRacesForMeeting,
  getAthletes,
  getFinishes,
  getRace,
  getRaceEntries,
  removeLastFinish,
  setFinishTime,
  setRaceStatus,
  type AthleteListRow,
  type FinishListRow,
  type RaceRow,
  type RaceStatus,
} from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { ActionQueue } from './action-queue';
import { cleanScannedTime, isTimeText, readBib } from './entry-text';
import {
  addWaiting,
  keepScans,
  keptScans,
  noteWaitingPlace,
  raceScansKey,
  removeWaiting,
  restoreKeptScans,
  type NotStoredScan,
} from './not-stored-scans';
import { reuseUnchangedRows } from './reuse-rows';

export type CaptureMode = 'order' | 'times';

/** What the scan field reads: bibs in finishing order, or time barcodes. */
export const CAPTURE_MODES: readonly { mode: CaptureMode; label: string; placeholder: string }[] = [
  { mode: 'order', label: '🏁 Finish Order', placeholder: '🔍 Scan or type bib number…' },
  { mode: 'times', label: '⏱ Scan Times', placeholder: '⏱ Scan time barcode…' },
];

const hasNoTime = (row: FinishListRow): boolean => row.finish_time === null || row.finish_time === '';

/** A question of the screen's own confirmation box, answered yes or no. */
export type OpenQuestion = { text: string; answer: (yes: boolean) => void };

const TIME_FORM = 'Not a time: type h:mm:ss or m:ss';
const HELD_BEHIND = 'Waiting: a scan before it was not stored';
const clockTime = () => new Date().toTimeString().slice(0, 8);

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
  /** The question of the open confirmation box; scans made while it is open wait for its answer. */
  question = $state<OpenQuestion | null>(null);
  /** The scans waiting for the box to be answered, in arrival order. */
  held = $state<string[]>([]);
  /** Scans tried and not stored, in scan order, with those held behind them. */
  #failed = $state<NotStoredScan[]>([]);
  /** The scans of a run of "Store all again" whose turn has not come yet. */
  #untried = $state<NotStoredScan[]>([]);
  /** Scans that could not be stored, in scan order, also those left from an earlier visit of the race. */
  notStored = $derived([...this.#failed, ...this.#untried]);
  /** Where the race's scans not stored are kept beyond the screen; known once the screen has opened. */
  #keptAs: string | null = null;
  /** Why no race is shown, once the opening load has ended without one. */
  #noRace: string | null = null;
  /** The typed time of a place that was refused, and why. */
  timeRefusals = $state<Record<number, string>>({});
  /** The race named for each athlete of the meeting who is entered in another race, not this one. */
  enteredElsewhere = $state.raw<Map<number, string>>(new Map());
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

  /** Loads the race; again after a failed load, when the crew tries once more. */
  open(): Promise<void> {
    return this.#queue.run(async () => {
      this.#noRace = null;
      await restoreKeptScans();
      try {
        const [race, finishes, athletes, entries, firstRaces] = await Promise.all([
          getRace(this.raceId),
          getFinishes(this.raceId),
          getAthletes(this.meetingId),
          getRaceEntries(this.raceId),
          getAllAthleteRacesForMeeting(this.meetingId),
        ]);
        this.loadFailed = false;
        this.race = race && race.meeting_id === this.meetingId ? race : null;
        const inThisRace = new Set(entries.map((entry) => entry.athlete_id));
        this.enteredElsewhere = new Map(
          [...firstRaces].filter(([athleteId]) => !inThisRace.has(athleteId)).map(([athleteId, first]) => [athleteId, first.name]),
        );
        this.finishes = finishes;
        this.#athletes = athletes;
        this.#lastPlace = finishes.length;
        this.timeTexts = Object.fromEntries(finishes.map((row) => [row.place, row.finish_time ?? '']));
      } catch (error) {
        this.loadFailed = true;
        this.#noRace = `Load error: ${errorText(error)}`;
        toastError(this.#noRace);
      } finally {
        this.#listKeptScans();
        this.loading = false;
      }
    });
  }

  /**
   * Lists the scans of this race left unstored in the database the loads went to. Scans taken while
   * no race could be shown belong to no database yet: they join the race's list once it is shown.
   */
  #listKeptScans(): void {
    const withoutRace = raceScansKey('', this.meetingId, this.raceId);
    if (this.race === null) {
      this.#noRace ??= 'Race not found';
      this.#keptAs = withoutRace;
      this.#list(keptScans(withoutRace), []);
      return;
    }
    const taken = keptScans(withoutRace);
    keepScans(withoutRace, []);
    this.#keptAs = raceScansKey(databaseInUse(), this.meetingId, this.raceId);
    this.#list([...keptScans(this.#keptAs), ...taken], []);
  }

  /** Resolves true when the entry reached the database (the scan field then takes the focus back). */
  enter(text: string): Promise<boolean> {
    const entry = text.trim();
    if (entry === '') return Promise.resolve(false);
    const scan: NotStoredScan = { mode: this.mode, text: entry, scannedAt: clockTime(), reason: '' };
    const waits = this.question !== null;
    if (waits) this.held = [...this.held, entry];
    // Kept outside the page until its turn is over, so a crash or a close meanwhile loses no runner.
    const waitingAs = this.#waitingKey();
    addWaiting(waitingAs, scan);
    return this.#queue
      .run(() => {
        if (waits) this.held = this.held.slice(1);
        // A scanned runner is never dropped: without a race on the screen, the scan is kept for it.
        if (this.#noRace !== null) return Promise.resolve(this.#keepNotStored(scan, this.#noRace));
        // Behind a scan that was not stored, a later one waits too: stored first, it would take an earlier place.
        if (this.notStored.length > 0) return Promise.resolve(this.#keepNotStored(scan, HELD_BEHIND));
        return this.#record(scan, waitingAs);
      })
      .finally(() => removeWaiting(waitingAs, scan));
  }

  /** Where a scan entered now waits: the race's own list once the screen has opened, else the one kept for the race without a database. */
  #waitingKey(): string {
    return this.#keptAs ?? raceScansKey('', this.meetingId, this.raceId);
  }

  /** Records every scan of the "Not stored" list again, in scan order. */
  storeAgain(): Promise<void> {
    return this.#queue.run(async () => {
      if (this.#noRace !== null) return;
      // Each scan stays listed until it has been stored, so the list shows at every moment what is not.
      this.#list([], this.notStored);
      while (this.#untried.length > 0) {
        if (this.#failed.length > 0) {
          this.#list([...this.#failed, ...this.#untried.map((scan) => ({ ...scan, reason: HELD_BEHIND }))], []);
          return;
        }
        const scan = this.#untried[0];
        await this.#record(scan);
        this.#list(
          this.#failed,
          this.#untried.filter((untried) => untried !== scan),
        );
      }
    });
  }

  dismissNotStored(scan: NotStoredScan): void {
    this.#list(
      this.#failed.filter((kept) => kept !== scan),
      this.#untried.filter((kept) => kept !== scan),
    );
  }

  #list(failed: NotStoredScan[], untried = this.#untried): void {
    this.#failed = failed;
    this.#untried = untried;
    if (this.#keptAs !== null) keepScans(this.#keptAs, [...failed, ...untried]);
  }

  #record(scan: NotStoredScan, waitingAs?: string): Promise<boolean> {
    return scan.mode === 'order' ? this.#recordBib(scan) : this.#recordScannedTime(scan, waitingAs);
  }

  #keepNotStored(scan: NotStoredScan, reason: string, place = scan.place): boolean {
    this.#list(
      [...this.#failed, { ...scan, reason, place }],
      this.#untried.filter((untried) => untried !== scan),
    );
    return true;
  }

  async #recordBib(scan: NotStoredScan): Promise<boolean> {
    const entry = scan.text;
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
    let answerLost = false;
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
      // The answer may have been lost after the host stored the place: the stored list tells.
      const stored = await this.#placeOfAfterFailure(athlete);
      if (stored === null) {
        this.#lastPlace = place - 1;
        toastError(errorText(error));
        return this.#keepNotStored(scan, errorText(error));
      }
      this.#lastPlace = Math.max(this.#lastPlace, stored);
      answerLost = true;
      place = stored;
    }
    await this.#reloadFinishes();
    this.timeTexts[place] ??= '';
    this.newest = { place };
    const recorded = `#${place} — ${athlete.last_name} ${athlete.first_name}`;
    const elsewhere = this.enteredElsewhere.get(athlete.id);
    const notes = [
      ...(answerLost ? ['stored, though its answer was lost'] : []),
      ...(elsewhere !== undefined ? [`entered in ${elsewhere}, not this race`] : []),
    ];
    if (notes.length > 0) toastWarn(`${recorded}: ${notes.join('; ')}`);
    else toastSuccess(recorded);
    return true;
  }

  /** The place the athlete holds in the list read afresh after a failed statement; null when none or unreadable. */
  async #placeOfAfterFailure(athlete: AthleteListRow): Promise<number | null> {
    try {
      this.finishes = reuseUnchangedRows(this.finishes, await getFinishes(this.raceId));
    } catch {
      return null;
    }
    return this.finishes.find((row) => row.athlete_id === athlete.id)?.place ?? null;
  }

  #holds(athlete: AthleteListRow): boolean {
    return this.finishes.some((row) => row.athlete_id === athlete.id);
  }

  async #recordScannedTime(scan: NotStoredScan, waitingAs?: string): Promise<boolean> {
    const entry = scan.text;
    const time = cleanScannedTime(entry);
    if (!time.includes(':')) {
      toastWarn(`Invalid time: ${entry}`);
      return false;
    }
    // Tried before, it may have been stored though its answer was lost: the place it went to tells.
    const tried = this.finishes.find((kept) => kept.place === scan.place && kept.finish_time === time);
    const row = tried ?? this.finishes.find(hasNoTime);
    if (!row) {
      toastWarn('All places already have times');
      return false;
    }
    if (waitingAs !== undefined && !tried) noteWaitingPlace(waitingAs, scan, row.place);
    try {
      if (!tried) await setFinishTime(this.raceId, row.place, time, 'scan');
    } catch (error) {
      if (!(await this.#timeStoredAfterFailure(row.place, time))) {
        toastError(errorText(error));
        return this.#keepNotStored(scan, errorText(error), row.place);
      }
    }
    await this.#reloadFinishes();
    this.timeTexts[row.place] = time;
    toastSuccess(`Time ${time} → place #${row.place}`);
    return true;
  }

  /** Stores the time typed for a place when it has the form of a time; anything else is refused beside the field. */
  saveTypedTime(place: number): Promise<void> {
    const time = (this.timeTexts[place] ?? '').trim();
    if (time === '') return Promise.resolve();
    if (!isTimeText(time)) {
      this.timeRefusals[place] = TIME_FORM;
      return Promise.resolve();
    }
    delete this.timeRefusals[place];
    this.saving[place] = true;
    return this.#queue.run(async () => {
      try {
        try {
          await setFinishTime(this.raceId, place, time, 'manual');
        } catch (error) {
          if (!(await this.#timeStoredAfterFailure(place, time))) throw error;
        }
        await this.#reloadFinishes();
        toastSuccess(`Time saved for place #${place}`);
      } catch (error) {
        toastError(errorText(error));
      } finally {
        delete this.saving[place];
      }
    });
  }

  /** True when the row of the place holds the time, read afresh after a failed statement. */
  async #timeStoredAfterFailure(place: number, time: string): Promise<boolean> {
    try {
      this.finishes = reuseUnchangedRows(this.finishes, await getFinishes(this.raceId));
    } catch {
      return false;
    }
    return this.finishes.some((row) => row.place === place && row.finish_time === time);
  }

  /**
   * Removes the place that is last when Undo is pressed, and only that one: if newer places have
   * been stored by the time the box is answered, nothing is removed.
   */
  undoLast(): Promise<void> {
    const last = this.finishes.at(-1);
    if (!last) return Promise.resolve();
    const name = last.last_name ?? 'unassigned';
    const yes = this.#ask(`Remove place #${last.place} (${name})?`);
    return this.#queue.run(async () => {
      if (!(await yes)) return;
      let removed: boolean;
      try {
        removed = await removeLastFinish(last.id, this.raceId, last.place);
      } catch (error) {
        toastError(errorText(error));
        return;
      }
      await this.#reloadFinishes();
      if (!removed) {
        const gone = !this.finishes.some((row) => row.id === last.id);
        toastWarn(
          `Place #${last.place} (${name}) was not removed: ${gone ? 'it is no longer stored' : 'newer places have been stored since Undo was pressed'}`,
        );
        return;
      }
      this.#lastPlace -= 1;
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

  /** Changes only the race's status: an edit saved meanwhile elsewhere stays. */
  markRace(status: Extract<RaceStatus, 'active' | 'finished'>): Promise<void> {
    return this.#queue.run(async () => {
      const race = this.race;
      if (!race) return;
      try {
        await setRaceStatus(race.id, status);
      } catch (error) {
        toastError(errorText(error));
        return;
      }
      this.race = { ...race, status };
      toastSuccess(`Race marked as ${status}`);
    });
  }

  clearRace(): Promise<void> {
    const yes = this.#ask('Clear ALL finish data for this race? This cannot be undone.');
    return this.#queue.run(async () => {
      if (!(await yes)) return;
      try {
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

  /** Opens the screen's confirmation box; a second question while one is open is answered no. */
  #ask(text: string): Promise<boolean> {
    if (this.question !== null) return Promise.resolve(false);
    return new Promise((resolve) => {
      this.question = {
        text,
        answer: (yes) => {
          this.question = null;
          resolve(yes);
        },
      };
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
