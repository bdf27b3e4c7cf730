import { afterEach, describe, expect, it } from 'vitest';
import { getDb } from '../../database/db';
import { allocateAthlete } from '../../database/entries';
import { pendingWork } from '../../platform/pending-work';
import { addAthletes, addRace, athlete, freshMeeting } from '../../../tests/support/database-fixtures';
import { ActionQueue } from './action-queue';
import { FinishRecorder, HELD_BEHIND, type EntryOutcome } from './finish-recorder.svelte';
import { keptScansSettled } from './not-stored-scans';

type Day = { meetingId: number; raceId: number; ids: Map<number, number> };

/** A meeting with runners of bibs 11–15 in the race and 20 in another race; no finishes. */
async function raceDay(): Promise<Day> {
  const meetingId = await freshMeeting();
  const raceId = await addRace(meetingId, { name: 'U13 Girls' });
  const otherRaceId = await addRace(meetingId, { name: 'U15 Boys' });
  const bibs = [11, 12, 13, 14, 15, 20];
  const ids = await addAthletes(
    meetingId,
    bibs.map((bib) => athlete(`First${bib}`, `Last${bib}`, { bib_number: bib })),
  );
  for (const [i, id] of ids.entries()) await allocateAthlete(bibs[i] === 20 ? otherRaceId : raceId, id);
  return { meetingId, raceId, ids: new Map(bibs.map((bib, i) => [bib, ids[i]])) };
}

async function openRecorder(day: Day): Promise<FinishRecorder> {
  const recorder = new FinishRecorder(day.meetingId, day.raceId, new ActionQueue());
  await recorder.load();
  recorder.show(null);
  return recorder;
}

async function sql(statement: string, params: unknown[] = []): Promise<void> {
  await (await getDb()).execute(statement, params);
}

async function stored(day: Day): Promise<[number, number | null, string | null][]> {
  const rows = await (
    await getDb()
  ).select<{ place: number; bib: number | null; finish_time: string | null }>(
    'SELECT f.place, a.bib_number AS bib, f.finish_time FROM finishes f LEFT JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place',
    [day.raceId],
  );
  return rows.map((row) => [row.place, row.bib, row.finish_time]);
}

/** The outcome as a line: what a reader of the screen would check. */
function summary(outcome: EntryOutcome): string {
  switch (outcome.status) {
    case 'stored':
      return outcome.what === 'finisher'
        ? `#${outcome.place} ${outcome.athlete.bib_number}${outcome.answerLost ? ' answer lost' : ''}${outcome.elsewhere ? ` elsewhere ${outcome.elsewhere}` : ''}`
        : `time ${outcome.time} #${outcome.place}`;
    case 'refused':
      return `refused ${outcome.refusal.why}${outcome.wrote ? ' after writing' : ''}`;
    case 'not-stored':
      return `not stored${outcome.tried ? ' (tried)' : ''}: ${outcome.reason}`;
    case 'waiting':
      return 'waiting';
  }
}

const DISK_FULL = "CREATE TRIGGER disk_full BEFORE INSERT ON finishes BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";

afterEach(async () => {
  await sql('DROP TRIGGER IF EXISTS disk_full');
  await keptScansSettled();
});

describe('the finish recorder', () => {
  it('stores bibs and times in order and refuses, storing nothing, what is not a runner of the meeting or a time', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    const entries: [string, 'order' | 'times'][] = [
      ['000011', 'order'],
      ['7:42', 'order'],
      ['abc', 'order'],
      ['999', 'order'],
      ['11', 'order'],
      ['12abc', 'order'],
      ['20', 'order'],
      ['1234', 'times'],
      ['T 12:34.5', 'times'],
      ['13:10', 'times'],
      ['14:00', 'times'],
      ['14:00', 'times'],
    ];
    const outcomes = await Promise.all(entries.map(([text, mode]) => recorder.enter(mode, text)));
    expect(outcomes.map(summary)).toEqual([
      '#1 11',
      'refused invalid-bib',
      'refused invalid-bib',
      'refused bib-not-found',
      'refused already-recorded',
      '#2 12',
      '#3 20 elsewhere U15 Boys',
      'refused invalid-time',
      'time 12:345 #1',
      'time 13:10 #2',
      'time 14:00 #3',
      'refused all-timed',
    ]);
    expect(await stored(day)).toEqual([
      [1, 11, '12:345'],
      [2, 12, '13:10'],
      [3, 20, '14:00'],
    ]);
    expect(recorder.finishes.map((row) => row.place)).toEqual([1, 2, 3]);
    expect(recorder.notStored).toEqual([]);
  });

  it('two recorders on one race each move to the next free place, and store a runner scanned on both once', async () => {
    const day = await raceDay();
    const [mine, theirs] = [await openRecorder(day), await openRecorder(day)];
    const turns: [FinishRecorder, string][] = [
      [mine, '11'],
      [theirs, '11'],
      [theirs, '12'],
      [mine, '13'],
      [theirs, '14'],
      [mine, '14'],
    ];
    const outcomes: string[] = [];
    for (const [recorder, bib] of turns) outcomes.push(summary(await recorder.enter('order', bib)));
    expect(outcomes).toEqual([
      '#1 11',
      'refused already-recorded after writing',
      '#2 12',
      '#3 13',
      '#4 14',
      'refused already-recorded after writing',
    ]);
    // Each counts on from the largest place it has seen stored.
    expect(summary(await theirs.enter('order', '15'))).toBe('#5 15');
    expect(await stored(day)).toEqual([11, 12, 13, 14, 15].map((bib, i) => [i + 1, bib, null]));
  });

  it('lists a scan whose write fails, keeps later ones waiting behind it, and stores them all in order once the write succeeds', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    expect(summary(await recorder.enter('order', '11'))).toBe('#1 11');
    await sql(DISK_FULL);
    const failing = await Promise.all(['12', '13', '14'].map((bib) => recorder.enter('order', bib)));
    expect(failing.map(summary)).toEqual(['not stored (tried): database or disk is full', 'waiting', 'waiting']);
    expect(recorder.notStored.map((scan) => [scan.text, scan.reason])).toEqual([
      ['12', 'database or disk is full'],
      ['13', HELD_BEHIND],
      ['14', HELD_BEHIND],
    ]);

    // Still failing: the first is tried again and the list stays as it was.
    const again: string[] = [];
    await recorder.storeAgain((outcome) => again.push(summary(outcome)));
    expect(again).toEqual(['not stored (tried): database or disk is full']);
    expect(recorder.notStored.map((scan) => scan.text)).toEqual(['12', '13', '14']);

    // The list is kept outside the page, and a recorder opened afresh on the race finds it.
    await keptScansSettled();
    const reopened = await openRecorder(day);
    expect(reopened.notStored.map((scan) => scan.text)).toEqual(['12', '13', '14']);

    await sql('DROP TRIGGER disk_full');
    const stores: string[] = [];
    await reopened.storeAgain((outcome) => stores.push(summary(outcome)));
    expect(stores).toEqual(['#2 12', '#3 13', '#4 14']);
    expect(reopened.notStored).toEqual([]);
    expect(summary(await reopened.enter('order', '15'))).toBe('#5 15');
    expect((await stored(day)).map(([place, bib]) => [place, bib])).toEqual([11, 12, 13, 14, 15].map((bib, i) => [i + 1, bib]));
  });

  it('an insert that stores nothing for a free place is not stored, and its place is given back', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    await sql('CREATE TRIGGER swallow_finishes BEFORE INSERT ON finishes BEGIN SELECT RAISE(IGNORE); END');
    try {
      expect(summary(await recorder.enter('order', '11'))).toBe('not stored (tried): Place #1 was not stored');
    } finally {
      await sql('DROP TRIGGER swallow_finishes');
    }
    recorder.dismiss(recorder.notStored[0]);
    expect(summary(await recorder.enter('order', '12'))).toBe('#1 12');
  });

  it('a write stored though its answer was lost is a stored finish or time, never a scan not stored', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    const bridge = globalThis.window as unknown as { __VEXO_INVOKE__: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> };
    const real = bridge.__VEXO_INVOKE__;
    // The statement runs in the file; its answer never arrives.
    bridge.__VEXO_INVOKE__ = async (cmd, args = {}) => {
      const answer = await real(cmd, args);
      if (/INTO finishes|SET finish_time/.test(String(args.query ?? ''))) throw new Error('The host did not answer in time');
      return answer;
    };
    try {
      expect(summary(await recorder.enter('order', '11'))).toBe('#1 11 answer lost');
      expect(summary(await recorder.enter('times', '10:02'))).toBe('time 10:02 #1');
      expect(await recorder.saveTime(1, '10:03')).toEqual({ done: true, readError: null });
    } finally {
      bridge.__VEXO_INVOKE__ = real;
    }
    expect(summary(await recorder.enter('order', '12'))).toBe('#2 12');
    expect(await stored(day)).toEqual([
      [1, 11, '10:03'],
      [2, 12, null],
    ]);
    expect(recorder.notStored).toEqual([]);
  });

  it('keeps scans, not stored, while no race is shown; they join the race once it is', async () => {
    const day = await raceDay();
    const without = new FinishRecorder(day.meetingId, day.raceId, new ActionQueue());
    without.show('Load error: Connection refused');
    expect(summary(await without.enter('order', '13'))).toBe('not stored: Load error: Connection refused');
    expect(await stored(day)).toEqual([]);

    const shown = await openRecorder(day);
    expect(shown.notStored.map((scan) => [scan.text, scan.reason])).toEqual([['13', 'Load error: Connection refused']]);
    const stores: string[] = [];
    await shown.storeAgain((outcome) => stores.push(summary(outcome)));
    expect(stores).toEqual(['#1 13']);
  });

  it('names the scans waiting their turn among the work that closing the window would cut short', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    let answer!: (yes: boolean) => void;
    const cleared = recorder.clear(new Promise<boolean>((resolve) => (answer = resolve)));
    const entries = [recorder.enter('order', '11'), recorder.enter('order', '12')];
    expect(pendingWork()).toContain('2 scans waiting to be stored');
    answer(false);
    expect(await cleared).toBeNull();
    expect((await Promise.all(entries)).map(summary)).toEqual(['#1 11', '#2 12']);
    expect(pendingWork().some((work) => work.includes('waiting'))).toBe(false);
  });

  it('removes the last place only while it is still the last, and says why it did not', async () => {
    const day = await raceDay();
    const recorder = await openRecorder(day);
    await recorder.enter('order', '11');
    await recorder.enter('order', '12');
    const last = recorder.finishes.at(-1)!;
    // Another screen stores the third place before the yes.
    await sql('INSERT INTO finishes (race_id, place, athlete_id) VALUES (?, 3, ?)', [day.raceId, day.ids.get(13)]);
    expect(await recorder.removeLast(last, Promise.resolve(true))).toEqual({ done: false, kept: 'newer', readError: null });
    const third = recorder.finishes.at(-1)!;
    await sql('DELETE FROM finishes WHERE id = ?', [third.id]);
    expect(await recorder.removeLast(third, Promise.resolve(true))).toEqual({ done: false, kept: 'gone', readError: null });
    expect(await recorder.removeLast(last, Promise.resolve(false))).toBeNull();
    expect(await recorder.removeLast(last, Promise.resolve(true))).toEqual({ done: true, readError: null });
    // The place removed is handed out again.
    expect(summary(await recorder.enter('order', '14'))).toBe('#2 14');
  });
});
