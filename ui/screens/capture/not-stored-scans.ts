import type { CaptureMode } from './capture-session.svelte';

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

/**
 * The scans of each race not stored yet, for as long as the window is open: a crew that leaves the
 * capture screen while the host is down (to reconnect in the settings, to look at another race)
 * finds them listed again when it comes back. Kept apart for each database, so that a race of
 * another file that has the same ids never shows them.
 */
const kept = new Map<string, NotStoredScan[]>();

export const raceScansKey = (database: string, meetingId: number, raceId: number): string => `${database} · ${meetingId} · ${raceId}`;

export function keptScans(key: string): NotStoredScan[] {
  return kept.get(key) ?? [];
}

export function keepScans(key: string, scans: NotStoredScan[]): void {
  if (scans.length === 0) kept.delete(key);
  else kept.set(key, scans);
}
