/**
 * Two capture screens recording one race at once, as two workstations at one finish funnel: two
 * pages in Chromium on one `vexo --serve` (one database file), with 1,000 finishers already
 * recorded, each typing 10 scans/s for 60 s.
 *
 *   VEXO_BIN=build/vexo npx playwright test -c bench/capture/playwright.config.ts two-pages
 *
 * Prints for each page the time from Enter to its new row on screen (median, p99, max; target p99
 * under 100 ms), and checks that every finish is stored exactly once, at places without a gap.
 */
import type { Page } from '@playwright/test';
import { test, expect } from '../../tests/e2e/fixtures';
import { whenReady } from '../../tests/e2e/raceday/race-day-data';
import { QUICK, instrument, latenciesOf, latencyText, openCapture, scanSteadily, seedRace, storedPlaces } from './capture-bench';

const RECORDED = QUICK ? 100 : 1_000;
const SCANS_PER_PAGE = QUICK ? 30 : 600;
const INTERVAL_MS = 100;

test(`two pages at ${1000 / INTERVAL_MS} scans/s each for ${(SCANS_PER_PAGE * INTERVAL_MS) / 1000} s onto ${RECORDED} recorded finishers`, async ({
  browser,
  page,
  vexo,
}, testInfo) => {
  test.setTimeout(300_000);
  await whenReady(page, vexo);
  const { meetingId, raceId } = await seedRace(vexo, RECORDED, 2 * SCANS_PER_PAGE);
  const second = await (await browser.newContext()).newPage();
  const pages: Page[] = [page, second];
  for (const screen of pages) {
    await openCapture(screen, vexo, { meetingId, raceId }, RECORDED);
    await instrument(screen);
  }

  // Odd bibs at the first page, even at the second, so the two keep taking each other's places.
  const bibsOf = (p: number) => Array.from({ length: SCANS_PER_PAGE }, (_, i) => String(RECORDED + 1 + 2 * i + p));
  await Promise.all(pages.map((screen, p) => scanSteadily(screen, bibsOf(p), INTERVAL_MS)));
  const latencies = await Promise.all(pages.map((screen, p) => latenciesOf(screen, bibsOf(p))));

  const stored = await storedPlaces(vexo, raceId);
  const total = RECORDED + 2 * SCANS_PER_PAGE;
  expect(stored.map((row) => row.place)).toEqual(Array.from({ length: total }, (_, i) => i + 1));
  expect(stored.map((row) => row.bib).sort((a, b) => a - b)).toEqual(Array.from({ length: total }, (_, i) => i + 1));
  // Each page stores its own scans in the order they were typed.
  for (const p of [0, 1]) {
    const own = new Set(bibsOf(p));
    expect(stored.map((row) => String(row.bib)).filter((bib) => own.has(bib))).toEqual(bibsOf(p));
  }

  const figures =
    pages.map((_, p) => `page ${p + 1}: ${latencyText(latencies[p])}`).join('; ') +
    `; ${2 * SCANS_PER_PAGE} of ${2 * SCANS_PER_PAGE} stored once, places 1–${total} without a gap`;
  console.log(figures);
  testInfo.annotations.push({ type: 'figures', description: figures });
  await second.context().close();
});
