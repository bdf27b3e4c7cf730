import { describe, expect, it } from 'vitest';
import type { AthleteListRow } from '../../database';
import type { EntryOutcome } from './finish-recorder.svelte';
import { changeNotices, entryNotices, undoNotices } from './outcome-notices';

const smith = { first_name: 'Anna', last_name: 'Smith' } as AthleteListRow;
const finisher = { status: 'stored', what: 'finisher', place: 14, athlete: smith, answerLost: false, elsewhere: null, readError: null } as const;

describe('notices of an entry', () => {
  it.each<[string, EntryOutcome, string[]]>([
    ['a finisher', finisher, ['success: #14 — Smith Anna']],
    ['a finisher of another race', { ...finisher, elsewhere: 'U13 Boys 2km' }, ['warn: #14 — Smith Anna: entered in U13 Boys 2km, not this race']],
    [
      'a finisher whose answer was lost, of another race',
      { ...finisher, answerLost: true, elsewhere: 'U13 Boys' },
      ['warn: #14 — Smith Anna: stored, though its answer was lost; entered in U13 Boys, not this race'],
    ],
    [
      'a finisher whose list could not be read again',
      { ...finisher, readError: 'disk I/O error' },
      ['error: disk I/O error', 'success: #14 — Smith Anna'],
    ],
    ['a time', { status: 'stored', what: 'time', place: 2, time: '12:345', readError: null }, ['success: Time 12:345 → place #2']],
    ['a time-shaped bib', { status: 'refused', refusal: { why: 'invalid-bib', text: '7:42' }, wrote: false }, ['warn: Invalid bib: 7:42']],
    ['a bib of no runner', { status: 'refused', refusal: { why: 'bib-not-found', bib: '-5' }, wrote: false }, ['warn: Bib -5 not found']],
    [
      'a runner recorded',
      { status: 'refused', refusal: { why: 'already-recorded', athlete: smith }, wrote: true },
      ['warn: Anna Smith already recorded'],
    ],
    ['a text without ":"', { status: 'refused', refusal: { why: 'invalid-time', text: '1234' }, wrote: false }, ['warn: Invalid time: 1234']],
    ['every place timed', { status: 'refused', refusal: { why: 'all-timed' }, wrote: false }, ['warn: All places already have times']],
    ['a failed write', { status: 'not-stored', reason: 'database or disk is full', tried: true }, ['error: database or disk is full']],
    // Listed in sight, and said once: by the load error, or by the scan it waits behind.
    ['a scan kept while no race is shown', { status: 'not-stored', reason: 'Load error: refused', tried: false }, []],
    ['a scan waiting behind one not stored', { status: 'waiting' }, []],
  ])('%s', (_, outcome, notices) => {
    expect(entryNotices(outcome).map(({ type, text }) => `${type}: ${text}`)).toEqual(notices);
  });
});

describe('notices of a change', () => {
  it.each([
    [changeNotices({ done: true, readError: null }, 'Athlete assigned'), ['success: Athlete assigned']],
    [changeNotices({ done: false, refusal: { why: 'bib-not-found', bib: '999' } }, 'Athlete assigned'), ['error: Bib 999 not found']],
    [changeNotices({ done: false, error: 'FOREIGN KEY constraint failed' }, 'Race cleared'), ['error: FOREIGN KEY constraint failed']],
    [undoNotices({ done: true, readError: null }, 3, 'Smith'), ['success: Last entry removed']],
    [
      undoNotices({ done: false, kept: 'newer', readError: null }, 2, 'Smith'),
      ['warn: Place #2 (Smith) was not removed: newer places have been stored since Undo was pressed'],
    ],
    [
      undoNotices({ done: false, kept: 'gone', readError: null }, 4, 'unassigned'),
      ['warn: Place #4 (unassigned) was not removed: it is no longer stored'],
    ],
  ])('%#', (notices, expected) => {
    expect(notices.map(({ type, text }) => `${type}: ${text}`)).toEqual(expected);
  });
});
