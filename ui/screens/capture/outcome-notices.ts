import type { ToastType } from '../../frame/toasts';
import type { AssignOutcome, Change, EntryOutcome, Refusal, UndoOutcome } from './finish-recorder.svelte';

/** A notification of the capture screen. */
export type Notice = { type: ToastType; text: string };

const warn = (text: string): Notice => ({ type: 'warn', text });
const error = (text: string): Notice => ({ type: 'error', text });
const success = (text: string): Notice => ({ type: 'success', text });

const readAgain = (outcome: { readError: string | null }): Notice[] => (outcome.readError === null ? [] : [error(outcome.readError)]);

function refusalText(refusal: Refusal): string {
  switch (refusal.why) {
    case 'invalid-bib':
      return `Invalid bib: ${refusal.text}`;
    case 'bib-not-found':
      return `Bib ${refusal.bib} not found`;
    case 'already-recorded':
      return `${refusal.athlete.first_name} ${refusal.athlete.last_name} already recorded`;
    case 'invalid-time':
      return `Invalid time: ${refusal.text}`;
    case 'all-timed':
      return 'All places already have times';
  }
}

export function entryNotices(outcome: EntryOutcome): Notice[] {
  switch (outcome.status) {
    case 'refused':
      return [warn(refusalText(outcome.refusal))];
    case 'not-stored':
      return outcome.tried ? [error(outcome.reason)] : [];
    case 'waiting':
      return [];
    case 'stored':
      break;
  }
  // The list read again after the change came first, as the list it shows.
  if (outcome.what === 'time') return [...readAgain(outcome), success(`Time ${outcome.time} → place #${outcome.place}`)];
  const recorded = `#${outcome.place} — ${outcome.athlete.last_name} ${outcome.athlete.first_name}`;
  const notes = [
    ...(outcome.answerLost ? ['stored, though its answer was lost'] : []),
    ...(outcome.elsewhere !== null ? [`entered in ${outcome.elsewhere}, not this race`] : []),
  ];
  return [...readAgain(outcome), notes.length > 0 ? warn(`${recorded}: ${notes.join('; ')}`) : success(recorded)];
}

/** The notices of a typed time, an assignment or a clear: `done` says what was done. */
export function changeNotices(outcome: Change | AssignOutcome, done: string): Notice[] {
  if (outcome.done) return [...readAgain(outcome), success(done)];
  return 'refusal' in outcome ? [error(refusalText(outcome.refusal))] : [error(outcome.error)];
}

/** `name` is the last name shown in the question, or "unassigned". */
export function undoNotices(outcome: UndoOutcome, place: number, name: string): Notice[] {
  if (outcome.done || !('kept' in outcome)) return changeNotices(outcome, 'Last entry removed');
  const why = outcome.kept === 'gone' ? 'it is no longer stored' : 'newer places have been stored since Undo was pressed';
  return [...readAgain(outcome), warn(`Place #${place} (${name}) was not removed: ${why}`)];
}
