import { getRace, setRaceStatus, type RaceRow, type RaceStatus } from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { ActionQueue } from './action-queue';
import type { CaptureMode } from './capture-modes';
import { isTimeText } from './entry-text';
import { FinishRecorder, type EntryOutcome } from './finish-recorder.svelte';
import { changeNotices, entryNotices, undoNotices, type Notice } from './outcome-notices';
import { ScreenQuestion } from './screen-question.svelte';

const TIME_FORM = 'Not a time: type h:mm:ss or m:ss';

const SHOW = { success: toastSuccess, warn: toastWarn, error: toastError };

function notify(notices: Notice[]): void {
  for (const { type, text } of notices) SHOW[type](text);
}

/**
 * The recording of one race on the capture screen: the race, the form's state and the
 * notifications. Every data action goes through one queue, so a quick second scan sees the first
 * one's place and finisher and no place is handed out twice.
 */
export class CaptureSession {
  readonly meetingId: number;
  readonly raceId: number;
  readonly recorder: FinishRecorder;
  readonly question = new ScreenQuestion();

  loading = $state(true);
  loadFailed = $state(false);
  race = $state<RaceRow | null>(null);
  mode = $state<CaptureMode>('order');
  timeTexts = $state<Record<number, string>>({});
  saving = $state<Record<number, boolean>>({});
  /** The typed time of a place that was refused, and why. */
  timeRefusals = $state<Record<number, string>>({});
  /** The place this screen stored last, a fresh record each time so the list brings it into view even when the number repeats. */
  newest = $state.raw<{ place: number } | null>(null);

  #queue = new ActionQueue();

  constructor(meetingId: number, raceId: number) {
    this.meetingId = meetingId;
    this.raceId = raceId;
    this.recorder = new FinishRecorder(meetingId, raceId, this.#queue);
  }

  /** Loads the race; again after a failed load, when the crew tries once more. */
  open(): Promise<void> {
    return this.#queue.run(async () => {
      let noRace: string | null = null;
      try {
        const [race] = await Promise.all([getRace(this.raceId), this.recorder.load()]);
        this.loadFailed = false;
        this.race = race && race.meeting_id === this.meetingId ? race : null;
        this.timeTexts = Object.fromEntries(this.recorder.finishes.map((row) => [row.place, row.finish_time ?? '']));
      } catch (error) {
        this.loadFailed = true;
        noRace = `Load error: ${errorText(error)}`;
        notify([{ type: 'error', text: noRace }]);
      } finally {
        this.recorder.show(this.race === null ? (noRace ?? 'Race not found') : null);
        this.loading = false;
      }
    });
  }

  /** Resolves true when the entry reached the database (the scan field then takes the focus back). */
  async enter(text: string): Promise<boolean> {
    const entry = text.trim();
    if (entry === '') return false;
    const outcome = await this.recorder.enter(this.mode, entry, this.question.hold(entry));
    this.#took(outcome);
    return outcome.status === 'refused' ? outcome.wrote : true;
  }

  /** Records every scan of the "Not stored" list again, in scan order. */
  storeAgain(): Promise<void> {
    return this.recorder.storeAgain((outcome) => this.#took(outcome));
  }

  #took(outcome: EntryOutcome): void {
    if (outcome.status === 'stored') {
      if (outcome.what === 'finisher') {
        this.timeTexts[outcome.place] ??= '';
        this.newest = { place: outcome.place };
      } else this.timeTexts[outcome.place] = outcome.time;
    }
    notify(entryNotices(outcome));
  }

  /** Stores the time typed for a place when it has the form of a time; anything else is refused beside the field. */
  async saveTypedTime(place: number): Promise<void> {
    const time = (this.timeTexts[place] ?? '').trim();
    if (time === '') return;
    if (!isTimeText(time)) {
      this.timeRefusals[place] = TIME_FORM;
      return;
    }
    delete this.timeRefusals[place];
    this.saving[place] = true;
    try {
      notify(changeNotices(await this.recorder.saveTime(place, time), `Time saved for place #${place}`));
    } finally {
      delete this.saving[place];
    }
  }

  /**
   * Removes the place that is last when Undo is pressed, and only that one: if newer places have
   * been stored by the time the box is answered, nothing is removed.
   */
  async undoLast(): Promise<void> {
    const last = this.recorder.finishes.at(-1);
    if (!last) return;
    const name = last.last_name ?? 'unassigned';
    const outcome = await this.recorder.removeLast(last, this.question.ask(`Remove place #${last.place} (${name})?`));
    if (outcome) notify(undoNotices(outcome, last.place, name));
  }

  /** Resolves true when the athlete was assigned (the dialog then closes). */
  async assign(place: number, bibText: string): Promise<boolean> {
    const outcome = await this.recorder.assign(place, bibText);
    notify(changeNotices(outcome, 'Athlete assigned'));
    return outcome.done;
  }

  /** Changes only the race's status: an edit saved meanwhile elsewhere stays. */
  markRace(status: Extract<RaceStatus, 'active' | 'finished'>): Promise<void> {
    return this.#queue.run(async () => {
      const race = this.race;
      if (!race) return;
      try {
        await setRaceStatus(race.id, status);
      } catch (error) {
        notify([{ type: 'error', text: errorText(error) }]);
        return;
      }
      this.race = { ...race, status };
      notify([{ type: 'success', text: `Race marked as ${status}` }]);
    });
  }

  async clearRace(): Promise<void> {
    const outcome = await this.recorder.clear(this.question.ask('Clear ALL finish data for this race? This cannot be undone.'));
    if (!outcome) return;
    if (outcome.done) this.timeTexts = {};
    notify(changeNotices(outcome, 'Race cleared'));
  }
}
