import { describe, expect, it, vi } from 'vitest';
import { invoke } from '../../platform/invoke';
import type { NotStoredScan } from './not-stored-scans';
import { SCAN_JOURNAL } from '../../database/scan-journal';

const scan = (text: string, reason = 'Connection refused'): NotStoredScan => ({ mode: 'order', text, scannedAt: '10:41:07', reason });

/** The module as a page that has just loaded finds it: nothing in memory, only the file. */
async function freshPage() {
  vi.resetModules();
  return await import('./not-stored-scans');
}

async function inFile(key: string): Promise<NotStoredScan[] | undefined> {
  const db = await invoke('plugin:sql|load', { db: SCAN_JOURNAL });
  const rows = (await invoke('plugin:sql|select', { db, query: 'SELECT scans FROM race_scans WHERE key = ?', values: [key] })) as {
    scans: string;
  }[];
  return rows.length === 0 ? undefined : (JSON.parse(rows[0].scans) as NotStoredScan[]);
}

describe('scans kept outside the page', () => {
  it('come back, in scan order, on the next page of the same window or program', async () => {
    const page = await freshPage();
    const key = page.raceScansKey('local', 1, 7);
    page.keepScans(key, [scan('000123'), scan('000124')]);
    page.addWaiting(key, scan('000125', ''));
    await page.keptScansSettled();

    const next = await freshPage();
    expect(next.keptScans(key)).toEqual([]);
    await next.restoreKeptScans();
    expect(next.keptScans(key).map((kept) => [kept.text, kept.reason])).toEqual([
      ['000123', 'Connection refused'],
      ['000124', 'Connection refused'],
      ['000125', next.WAITING_WHEN_STOPPED],
    ]);
  });

  it('leave the file once each has had its turn or been stored, and are kept apart by race and database', async () => {
    const page = await freshPage();
    const [here, otherRace, otherFile] = [
      page.raceScansKey('local', 2, 9),
      page.raceScansKey('local', 2, 10),
      page.raceScansKey('host 10.0.0.5:5900', 2, 9),
    ];
    const waiting = scan('000200', '');
    page.addWaiting(here, waiting);
    page.keepScans(otherRace, [scan('000300')]);
    page.keepScans(otherFile, [scan('000400')]);
    await page.keptScansSettled();
    expect((await inFile(here))?.map((kept) => kept.text)).toEqual(['000200']);

    page.removeWaiting(here, waiting);
    page.keepScans(otherRace, []);
    await page.keptScansSettled();
    expect(await inFile(here)).toBeUndefined();
    expect(await inFile(otherRace)).toBeUndefined();
    expect((await inFile(otherFile))?.map((kept) => kept.text)).toEqual(['000400']);
  });

  it('keep the latest list after a burst of changes, with the place a waiting time scan was about to take', async () => {
    const page = await freshPage();
    const key = page.raceScansKey('local', 3, 11);
    const times = Array.from({ length: 40 }, (_, i) => ({ ...scan(`12:${String(i).padStart(2, '0')}`, ''), mode: 'times' as const }));
    for (const time of times) page.addWaiting(key, time);
    for (const time of times.slice(0, 39)) page.removeWaiting(key, time);
    page.noteWaitingPlace(key, times[39], 17);
    await page.keptScansSettled();
    expect((await inFile(key))?.map((kept) => [kept.text, kept.place])).toEqual([['12:39', 17]]);
    page.removeWaiting(key, times[39]);
    await page.keptScansSettled();
  });

  it('are named among the work that closing the window would cut short', async () => {
    const page = await freshPage();
    const { pendingWork } = await import('../../platform/pending-work');
    const key = page.raceScansKey('local', 4, 12);
    const waiting = scan('000500', '');
    page.keepScans(key, [scan('000501')]);
    page.addWaiting(key, waiting);
    page.addWaiting(key, scan('000502', ''));
    expect(pendingWork()).toEqual(expect.arrayContaining(['1 scan not stored', '2 scans waiting to be stored']));
    page.keepScans(key, []);
    page.removeWaiting(key, waiting);
    expect(pendingWork()).toContain('1 scan waiting to be stored');
    expect(pendingWork()).not.toContain('1 scan not stored');
    await page.keptScansSettled();
  });
});
