/**
 * Race day over a venue's Wi-Fi: a host and two workstations in network namespaces of their own
 * (tests/support/venue-network.ts), the workstations' links slow, jittery and lossy, both
 * capturing one race with a scanner's bursts. Needs root, as CI runs it.
 *
 * The link and the race can be set for a measurement, e.g.
 *   VEXO_VENUE_DELAY=75+50 VEXO_VENUE_RUNNERS=151 VEXO_VENUE_LOSS=0 npx playwright test venue
 * (each way: 75 ± 50 ms is a round trip of 150 ± 100 ms); it prints scan-to-stored p50 and p99.
 */
import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { VenueNetwork } from '../../support/venue-network';
import type { VexoServer } from '../../support/vexo-server';
import { moveToCapture, scanBurst, scanField } from '../raceday/capture-page';
import { seedRaceDay, storedFinishes } from '../raceday/race-day-data';
import { runners } from '../raceday/shared-race';
import { chip, chooseNetwork, openSettings, save } from './settings-screen';

const [delayMs, jitterMs] = (process.env.VEXO_VENUE_DELAY ?? '10+5').split('+').map(Number);
const RUNNERS = Number(process.env.VEXO_VENUE_RUNNERS ?? 60);
const LOSS = Number(process.env.VEXO_VENUE_LOSS ?? 5);
const HOST_PORT = 5123;
const SCAN_GAP_MS = 330;
const FIRST_BIB = 100;

type Shown = { text: string; at: number };

/** Every notification the page shows, with the moment it appeared. */
async function recordNotifications(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: { text: string; at: number }[] = [];
    (window as unknown as { __shown: typeof seen }).__shown = seen;
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node instanceof HTMLElement && ['status', 'alert'].includes(node.getAttribute('role') ?? ''))
            seen.push({ text: node.innerText.replace(/^\S+\s+/, ''), at: Date.now() });
    }).observe(document.body, { childList: true, subtree: true });
  });
}

const shown = (page: Page): Promise<Shown[]> => page.evaluate(() => (window as unknown as { __shown: Shown[] }).__shown);

async function openPage(browser: import('@playwright/test').Browser): Promise<Page> {
  return (await browser.newContext()).newPage();
}

/** Scans the station's bibs a third of a second apart, as runners cross the line; answers when each was scanned. */
async function scanRunners(page: Page, bibs: number[]): Promise<Map<number, number>> {
  const scannedAt = new Map<number, number>();
  await scanField(page).focus();
  for (const bib of bibs) {
    scannedAt.set(bib, Date.now());
    await scanBurst(page, String(bib));
    await page.waitForTimeout(SCAN_GAP_MS);
  }
  return scannedAt;
}

/** As the crew does: while scans are listed Not stored, press "Store all again" now and then. */
async function storeUntilAllStored(host: VexoServer, raceId: number, pages: Page[], total: number): Promise<void> {
  await expect
    .poll(
      async () => {
        for (const page of pages) {
          const again = page.getByRole('button', { name: 'Store all again' });
          if (await again.isVisible()) await again.click();
        }
        return (await storedFinishes(host, raceId)).length;
      },
      { intervals: [2_000], timeout: 240_000 },
    )
    .toBe(total);
  for (const page of pages) await expect(page.getByRole('button', { name: 'Store all again' })).toHaveCount(0);
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

test('two workstations on a slow, lossy venue link capture one race: every runner stored once, in each station’s order, nothing shown that the file lacks', async ({
  browser,
}) => {
  test.setTimeout(420_000);
  const venue = await VenueNetwork.make([{ name: 'host' }, { name: 'ws1', delayMs, jitterMs }, { name: 'ws2', delayMs, jitterMs }]);
  try {
    const host = await venue.startProgram('host');
    const stations = [await venue.startProgram('ws1'), await venue.startProgram('ws2')];
    const hostPage = await openPage(browser);
    await openSettings(hostPage, host);
    await chooseNetwork(hostPage, { mode: 'host', port: HOST_PORT });
    expect(await save(hostPage)).toBe('success: Settings saved');
    const day = await seedRaceDay(host, runners(FIRST_BIB, RUNNERS));

    const pages: Page[] = [];
    for (const station of stations) {
      const page = await openPage(browser);
      await openSettings(page, station);
      await chooseNetwork(page, { mode: 'workstation', host: venue.address('host'), port: HOST_PORT });
      expect(await save(page)).toBe('success: Settings saved');
      await expect(chip(page)).toHaveText('🌐 Connected');
      await moveToCapture(page, day);
      await recordNotifications(page);
      pages.push(page);
    }
    const roundTrip = venue.roundTripMs('ws1', 'host');
    venue.lose('ws1', LOSS);
    venue.lose('ws2', LOSS);

    // The runners cross the line in bib order; the two stations take turns.
    const bibs = runners(FIRST_BIB, RUNNERS).map((runner) => runner.bib);
    const byStation = [bibs.filter((_, i) => i % 2 === 0), bibs.filter((_, i) => i % 2 === 1)];
    const scannedAt = await Promise.all(pages.map((page, i) => scanRunners(page, byStation[i])));
    const lastScan = Math.max(...scannedAt.flatMap((times) => [...times.values()]));

    await storeUntilAllStored(host, day.raceId, pages, RUNNERS);
    const stored = await storedFinishes(host, day.raceId);
    expect(stored.map((finish) => finish.place)).toEqual(bibs.map((_, i) => i + 1));
    expect(stored.map((finish) => finish.bib).sort((a, b) => a! - b!)).toEqual(bibs);
    const placeOf = new Map(stored.map((finish) => [finish.bib!, finish.place]));

    const delays: number[] = [];
    for (const [i, page] of pages.entries()) {
      // Each station's runners are stored in the order it scanned them.
      const places = byStation[i].map((bib) => placeOf.get(bib)!);
      expect(places).toEqual([...places].sort((a, b) => a - b));
      // Every place the screen announced is the place the file holds for that runner.
      const announced = (await shown(page)).filter((note) => /^#\d+ — /.test(note.text));
      for (const note of announced) {
        const [, place, bib] = /^#(\d+) — Bib(\d+) /.exec(note.text)!;
        expect(placeOf.get(Number(bib)), note.text).toBe(Number(place));
        delays.push(note.at - scannedAt[i].get(Number(bib))!);
      }
      expect(new Set(announced.map((note) => note.text)).size, 'a runner announced twice').toBe(announced.length);
    }
    const finishedAt = Math.max(...(await Promise.all(pages.map(shown))).flat().map((note) => note.at));
    console.log(
      `     venue link ${delayMs}±${jitterMs} ms each way (round trip ${roundTrip.toFixed(0)} ms), ${LOSS} % loss: ` +
        `${RUNNERS} runners, scan to stored p50 ${percentile(delays, 50)} ms, p99 ${percentile(delays, 99)} ms, ` +
        `last stored ${((finishedAt - lastScan) / 1000).toFixed(1)} s after the last scan`,
    );
  } finally {
    await venue.close();
  }
});
