import { reportPendingWork } from '../../platform/pending-work';
import type { CaptureMode } from './capture-modes';
import { readScanJournal } from '../../database';
import { JournalWriter } from './journal-writer';

/** A scan that could not be stored; it stays listed until it is stored or dismissed. */
export type NotStoredScan = {
  mode: CaptureMode;
  text: string;
  /** The time of day of the scan, HH:MM:SS. */
  scannedAt: string;
  reason: string;
  /** The place a time scan was written to when its answer went missing; it may hold the time. */
  place?: number;
};

/** Why a scan that was waiting its turn when the page or the program stopped is listed. */
export const WAITING_WHEN_STOPPED = 'Not stored: it was waiting its turn when the window stopped';

/**
 * The scans of each race not stored yet: a crew that leaves the capture screen while the host is
 * down (to reconnect in the settings, to look at another race) finds them listed again when it
 * comes back, and so does a crew whose display or program stopped meanwhile, since every list is
 * also kept in a file outside the page. Kept apart for each database, so that a race of another
 * file that has the same ids never shows them.
 */
const kept = new Map<string, NotStoredScan[]>();
/** The scans of each race entered and not yet through the screen's queue. */
const waiting = new Map<string, NotStoredScan[]>();
const writer = new JournalWriter<NotStoredScan>();
let restored: Promise<void> | null = null;

export const raceScansKey = (database: string, meetingId: number, raceId: number): string => `${database} · ${meetingId} · ${raceId}`;

/** Lists again what the file outside the page holds; once per page, before any race is shown. */
export function restoreKeptScans(): Promise<void> {
  restored ??= readScanJournal<NotStoredScan>().then(
    (journal) => {
      for (const [key, scans] of journal) kept.set(key, [...(kept.get(key) ?? []), ...scans]);
    },
    (error: unknown) => console.error(`[Capture] Could not read the scans kept outside the page: ${String(error)}`),
  );
  return restored;
}

export function keptScans(key: string): NotStoredScan[] {
  return kept.get(key) ?? [];
}

export function keepScans(key: string, scans: NotStoredScan[]): void {
  setOrDelete(kept, key, scans);
  journal(key);
}

/** A scan entered for the race, waiting its turn in the screen's queue. */
export function addWaiting(key: string, scan: NotStoredScan): void {
  setOrDelete(waiting, key, [...(waiting.get(key) ?? []), scan]);
  journal(key);
}

/** The scan has had its turn: stored, refused, or listed as not stored. */
export function removeWaiting(key: string, scan: NotStoredScan): void {
  setOrDelete(
    waiting,
    key,
    (waiting.get(key) ?? []).filter((entry) => entry !== scan),
  );
  journal(key);
}

/** A waiting time scan is about to be written to a place: should the window stop now, that place may hold it. */
export function noteWaitingPlace(key: string, scan: NotStoredScan, place: number): void {
  scan.place = place;
  journal(key);
}

/** Resolves once every list kept so far is also in the file outside the page. */
export function keptScansSettled(): Promise<void> {
  return writer.settled();
}

function setOrDelete(map: Map<string, NotStoredScan[]>, key: string, scans: NotStoredScan[]): void {
  if (scans.length === 0) map.delete(key);
  else map.set(key, scans);
}

function journal(key: string): void {
  const stopped = (waiting.get(key) ?? []).map((scan) => ({ ...scan, reason: WAITING_WHEN_STOPPED }));
  writer.write(key, [...keptScans(key), ...stopped]);
}

const count = (map: Map<string, NotStoredScan[]>) => [...map.values()].reduce((sum, scans) => sum + scans.length, 0);
const scans = (n: number) => (n === 1 ? '1 scan' : `${n} scans`);

reportPendingWork(() => {
  const notStored = count(kept);
  return notStored > 0 ? `${scans(notStored)} not stored` : null;
});
reportPendingWork(() => {
  const queued = count(waiting);
  return queued > 0 ? `${scans(queued)} waiting to be stored` : null;
});
