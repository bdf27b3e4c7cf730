import {
  addFinishPlace,
  assignAthleteToPlace,
  clearRaceFinishes,
  databaseInUse,
  getAllAthleteRacesForMeeting,
  getAthletes,
  getFinishes,
  getRaceEntries,
  removeLastFinish,
  setFinishTime,
  type AthleteListRow,
  type FinishListRow,
} from '../../database';
import { errorText } from '../../platform/invoke';
import type { ActionQueue } from './action-queue';
import type { CaptureMode } from './capture-modes';
import { cleanScannedTime, readBib } from './entry-text';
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

/** Why an entry changed nothing: each is a warning of the screen. */
export type Refusal =
  | { why: 'invalid-bib'; text: string }
  | { why: 'bib-not-found'; bib: string }
  | { why: 'already-recorded'; athlete: AthleteListRow }
  | { why: 'invalid-time'; text: string }
  | { why: 'all-timed' };

/** A failed read of the finishes after a change that is stored: reported on its own. */
type ReadAgain = { readError: string | null };

export type EntryOutcome =
  | (ReadAgain & { status: 'stored'; what: 'finisher'; place: number; athlete: AthleteListRow; answerLost: boolean; elsewhere: string | null })
  | (ReadAgain & { status: 'stored'; what: 'time'; place: number; time: string })
  /** `wrote`: the database was asked before the refusal was known (another screen had stored the runner). */
  | { status: 'refused'; refusal: Refusal; wrote: boolean }
  /** Listed as not stored: `tried` when its statement failed, else kept while no race is shown. */
  | { status: 'not-stored'; reason: string; tried: boolean }
  /** Listed behind an earlier scan not stored: stored first, it would take that one's place. */
  | { status: 'waiting' };

export type Change = (ReadAgain & { done: true }) | { done: false; error: string };

export type UndoOutcome = Change | (ReadAgain & { done: false; kept: 'gone' | 'newer' });

export type AssignOutcome = Change | { done: false; refusal: Refusal };

export const HELD_BEHIND = 'Waiting: a scan before it was not stored';
const clockTime = () => new Date().toTimeString().slice(0, 8);

/**
 * The finishes of one race as this screen records them: places handed out (again after another
 * screen took one), the scans not stored and those waiting their turn, kept outside the page, and
 * statements whose answer was lost though they were stored. It answers what became of each action
 * and shows nothing. Every action runs in the queue it is given, one at a time.
 */
export class FinishRecorder {
  finishes = $state.raw<FinishListRow[]>([]);
  /** The race named for each athlete of the meeting who is entered in another race, not this one. */
  enteredElsewhere = $state.raw<Map<number, string>>(new Map());
  /** Scans tried and not stored, in scan order, with those held behind them. */
  #failed = $state.raw<NotStoredScan[]>([]);
  /** The scans of a run of "Store all again" whose turn has not come yet. */
  #untried = $state.raw<NotStoredScan[]>([]);
  /** Scans that could not be stored, in scan order, also those left from an earlier visit of the race. */
  notStored = $derived([...this.#failed, ...this.#untried]);

  readonly #meetingId: number;
  readonly #raceId: number;
  readonly #queue: ActionQueue;
  /** Looked up by bib only; an athlete added later is found after the screen opens again. */
  #athletes: AthleteListRow[] = [];
  /** The place most recently handed out; the screen's own, never recomputed from the rows. */
  #lastPlace = 0;
  /** Where the race's scans not stored are kept beyond the screen; known once a race is shown. */
  #keptAs: string | null = null;
  /** Why no race is shown: scans are then kept, not stored. */
  #noRace: string | null = null;

  constructor(meetingId: number, raceId: number, queue: ActionQueue) {
    this.#meetingId = meetingId;
    this.#raceId = raceId;
    this.#queue = queue;
  }

  /** Reads the race's finishes and the meeting's athletes; rejects with the failing read's message. */
  async load(): Promise<void> {
    await restoreKeptScans();
    const [finishes, athletes, entries, firstRaces] = await Promise.all([
      getFinishes(this.#raceId),
      getAthletes(this.#meetingId),
      getRaceEntries(this.#raceId),
      getAllAthleteRacesForMeeting(this.#meetingId),
    ]);
    const inThisRace = new Set(entries.map((entry) => entry.athlete_id));
    this.enteredElsewhere = new Map(
      [...firstRaces].filter(([athleteId]) => !inThisRace.has(athleteId)).map(([athleteId, first]) => [athleteId, first.name]),
    );
    this.finishes = finishes;
    this.#athletes = athletes;
    this.#lastPlace = finishes.length;
  }

  /**
   * Lists the race's scans left unstored in the database the loads went to; with `noRace`, the
   * race is not shown and scans are kept for it. Those kept while no race could be shown belong to
   * no database yet: they join the race's list once it is shown.
   */
  show(noRace: string | null): void {
    this.#noRace = noRace;
    const withoutRace = raceScansKey('', this.#meetingId, this.#raceId);
    if (noRace !== null) {
      this.#keptAs = withoutRace;
      this.#list(keptScans(withoutRace), []);
      return;
    }
    const taken = keptScans(withoutRace);
    keepScans(withoutRace, []);
    this.#keptAs = raceScansKey(databaseInUse(), this.#meetingId, this.#raceId);
    this.#list([...keptScans(this.#keptAs), ...taken], []);
  }

  /**
   * Records a scan or a typed entry; `onTurn` is called when its turn in the queue comes. Until
   * then it is kept outside the page, so a crash or a close meanwhile loses no runner.
   */
  enter(mode: CaptureMode, text: string, onTurn?: () => void): Promise<EntryOutcome> {
    const scan: NotStoredScan = { mode, text, scannedAt: clockTime(), reason: '' };
    const waitingAs = this.#keptAs ?? raceScansKey('', this.#meetingId, this.#raceId);
    addWaiting(waitingAs, scan);
    return this.#queue
      .run(async () => {
        onTurn?.();
        // A scanned runner is never dropped: without a race on the screen, the scan is kept for it.
        if (this.#noRace !== null) return this.#keepNotStored(scan, this.#noRace, false);
        if (this.notStored.length > 0) return this.#keepNotStored(scan, HELD_BEHIND, false);
        return await this.#record(scan, waitingAs);
      })
      .finally(() => removeWaiting(waitingAs, scan));
  }

  /** Records every scan of the "Not stored" list again, in scan order; each outcome as it comes. */
  storeAgain(onOutcome: (outcome: EntryOutcome) => void): Promise<void> {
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
        const outcome = await this.#record(scan);
        this.#list(
          this.#failed,
          this.#untried.filter((untried) => untried !== scan),
        );
        onOutcome(outcome);
      }
    });
  }

  dismiss(scan: NotStoredScan): void {
    this.#list(
      this.#failed.filter((kept) => kept !== scan),
      this.#untried.filter((kept) => kept !== scan),
    );
  }

  /** Stores a typed time for a place as it stands. */
  saveTime(place: number, time: string): Promise<Change> {
    return this.#queue.run(async () => {
      try {
        await setFinishTime(this.#raceId, place, time, 'manual');
      } catch (error) {
        if (!(await this.#timeStoredAfterFailure(place, time))) return { done: false, error: errorText(error) };
      }
      return { done: true, readError: await this.#readAgain() };
    });
  }

  /**
   * Removes `last` once `confirmed` says yes, and only while it is still the race's last place: if
   * newer places have been stored meanwhile, nothing is removed. Null after a no.
   */
  removeLast(last: FinishListRow, confirmed: Promise<boolean>): Promise<UndoOutcome | null> {
    return this.#queue.run(async () => {
      if (!(await confirmed)) return null;
      let removed: boolean;
      try {
        removed = await removeLastFinish(last.id, this.#raceId, last.place);
      } catch (error) {
        return { done: false, error: errorText(error) };
      }
      const readError = await this.#readAgain();
      if (!removed) return { done: false, kept: this.finishes.some((row) => row.id === last.id) ? 'newer' : 'gone', readError };
      this.#lastPlace -= 1;
      return { done: true, readError };
    });
  }

  assign(place: number, bibText: string): Promise<AssignOutcome> {
    return this.#queue.run(async () => {
      const bib = readBib(bibText);
      const athlete = bib === null ? undefined : this.#athleteWithBib(bib);
      if (!athlete) return { done: false, refusal: { why: 'bib-not-found', bib: bibText } };
      try {
        await assignAthleteToPlace(this.#raceId, place, athlete.id);
      } catch (error) {
        return { done: false, error: errorText(error) };
      }
      return { done: true, readError: await this.#readAgain() };
    });
  }

  /** Clears every finish of the race once `confirmed` says yes; null after a no. */
  clear(confirmed: Promise<boolean>): Promise<Change | null> {
    return this.#queue.run(async () => {
      if (!(await confirmed)) return null;
      try {
        await clearRaceFinishes(this.#raceId);
      } catch (error) {
        return { done: false, error: errorText(error) };
      }
      this.finishes = [];
      this.#lastPlace = 0;
      return { done: true, readError: null };
    });
  }

  #list(failed: NotStoredScan[], untried = this.#untried): void {
    this.#failed = failed;
    this.#untried = untried;
    if (this.#keptAs !== null) keepScans(this.#keptAs, [...failed, ...untried]);
  }

  #keepNotStored(scan: NotStoredScan, reason: string, tried: boolean, place = scan.place): EntryOutcome {
    this.#list(
      [...this.#failed, { ...scan, reason, place }],
      this.#untried.filter((untried) => untried !== scan),
    );
    return reason === HELD_BEHIND ? { status: 'waiting' } : { status: 'not-stored', reason, tried };
  }

  #record(scan: NotStoredScan, waitingAs?: string): Promise<EntryOutcome> {
    return scan.mode === 'order' ? this.#recordBib(scan) : this.#recordScannedTime(scan, waitingAs);
  }

  async #recordBib(scan: NotStoredScan): Promise<EntryOutcome> {
    const bib = readBib(scan.text);
    if (bib === null) return { status: 'refused', refusal: { why: 'invalid-bib', text: scan.text }, wrote: false };
    const athlete = this.#athleteWithBib(bib);
    if (!athlete) return { status: 'refused', refusal: { why: 'bib-not-found', bib: String(bib) }, wrote: false };
    if (this.#holds(athlete)) return { status: 'refused', refusal: { why: 'already-recorded', athlete }, wrote: false };
    let place = ++this.#lastPlace;
    let answerLost = false;
    try {
      while (!(await addFinishPlace(this.#raceId, place, athlete.id))) {
        // Another screen on this race stored the place first: take the one after the largest now stored.
        const failedRead = await this.#readAgain();
        if (failedRead !== null) throw new Error(failedRead);
        const largest = this.finishes.at(-1)?.place ?? 0;
        if (this.#holds(athlete)) {
          this.#lastPlace = largest;
          return { status: 'refused', refusal: { why: 'already-recorded', athlete }, wrote: true };
        }
        if (largest < place) throw new Error(`Place #${place} was not stored`);
        place = largest + 1;
        this.#lastPlace = place;
      }
    } catch (error) {
      // The answer may have been lost after the host stored the place: the stored list tells.
      const stored = (await this.#readAgain()) === null ? this.#placeOf(athlete) : null;
      if (stored === null) {
        this.#lastPlace = place - 1;
        return this.#keepNotStored(scan, errorText(error), true);
      }
      this.#lastPlace = Math.max(this.#lastPlace, stored);
      answerLost = true;
      place = stored;
    }
    const readError = await this.#readAgain();
    const elsewhere = this.enteredElsewhere.get(athlete.id) ?? null;
    return { status: 'stored', what: 'finisher', place, athlete, answerLost, elsewhere, readError };
  }

  async #recordScannedTime(scan: NotStoredScan, waitingAs?: string): Promise<EntryOutcome> {
    const time = cleanScannedTime(scan.text);
    if (!time.includes(':')) return { status: 'refused', refusal: { why: 'invalid-time', text: scan.text }, wrote: false };
    // Tried before, it may have been stored though its answer was lost: the place it went to tells.
    const tried = this.finishes.find((kept) => kept.place === scan.place && kept.finish_time === time);
    const row = tried ?? this.finishes.find((kept) => kept.finish_time === null || kept.finish_time === '');
    if (!row) return { status: 'refused', refusal: { why: 'all-timed' }, wrote: false };
    if (waitingAs !== undefined && !tried) noteWaitingPlace(waitingAs, scan, row.place);
    try {
      if (!tried) await setFinishTime(this.#raceId, row.place, time, 'scan');
    } catch (error) {
      if (!(await this.#timeStoredAfterFailure(row.place, time))) return this.#keepNotStored(scan, errorText(error), true, row.place);
    }
    return { status: 'stored', what: 'time', place: row.place, time, readError: await this.#readAgain() };
  }

  /** True when the row of the place holds the time, read afresh after a failed statement. */
  async #timeStoredAfterFailure(place: number, time: string): Promise<boolean> {
    return (await this.#readAgain()) === null && this.finishes.some((row) => row.place === place && row.finish_time === time);
  }

  /** Reads the race's finishes again, keeping the rows that did not change; answers why it could not. */
  async #readAgain(): Promise<string | null> {
    try {
      this.finishes = reuseUnchangedRows(this.finishes, await getFinishes(this.#raceId));
      return null;
    } catch (error) {
      return errorText(error);
    }
  }

  #placeOf(athlete: AthleteListRow): number | null {
    return this.finishes.find((row) => row.athlete_id === athlete.id)?.place ?? null;
  }

  #holds(athlete: AthleteListRow): boolean {
    return this.#placeOf(athlete) !== null;
  }

  #athleteWithBib(bib: number): AthleteListRow | undefined {
    return this.#athletes.find((athlete) => athlete.bib_number === bib);
  }
}
