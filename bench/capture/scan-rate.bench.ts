/**
 * Finish capture under a finish funnel's load, through the browser front-end: the real capture
 * screen in Chromium against `vexo --serve`, with 1,000 finishers already recorded.
 *
 *   VEXO_BIN=build/vexo npx playwright test -c bench/capture/playwright.config.ts
 *
 * Two runs of 200 scans each (a bib and Enter, as a keyboard-wedge scanner types them): one as
 * fast as the page accepts keys, one at a steady 20 scans/s. For each it prints the time from
 * Enter in the scan field to the new row on screen (median, p99, max; target p99 under 100 ms)
 * and the sustained scans per second, and it checks that every finish is stored exactly once,
 * in scan order.
 */
import type { Page } from '@playwright/test';
import { test, expect } from '../../tests/e2e/fixtures';
import type { VexoServer } from '../../tests/support/vexo-server';
import { whenReady } from '../../tests/e2e/raceday/race-day-data';
import {
  QUICK,
  expectRowCount,
  instrument,
  latenciesOf,
  latencyText,
  openCapture,
  scanSpan,
  scanSteadily,
  seedRace,
  storedPlaces,
} from './capture-bench';

const RECORDED = QUICK ? 100 : 1_000;
const SCANS = QUICK ? 20 : 200;
const STEADY_INTERVAL_MS = 50;

async function runScans(page: Page, vexo: VexoServer, steady: boolean): Promise<string> {
  const race = await seedRace(vexo, RECORDED, SCANS);
  await openCapture(page, vexo, race, RECORDED);
  await instrument(page);

  const bibs = Array.from({ length: SCANS }, (_, i) => String(RECORDED + 1 + ((i * 37) % SCANS)));
  if (steady) await scanSteadily(page, bibs, STEADY_INTERVAL_MS);
  else await page.keyboard.type(bibs.map((bib) => `${bib}\n`).join(''));
  const latencies = await latenciesOf(page, bibs);
  await expectRowCount(page, RECORDED + SCANS);
  const span = await scanSpan(page);

  const stored = await storedPlaces(vexo, race.raceId);
  expect(stored.map((row) => row.place)).toEqual(Array.from({ length: RECORDED + SCANS }, (_, i) => i + 1));
  expect(stored.slice(RECORDED).map((row) => String(row.bib))).toEqual(bibs);

  return (
    `${steady ? `steady ${1000 / STEADY_INTERVAL_MS} scans/s` : 'as fast as accepted'}: ` +
    `${latencyText(latencies)}; ${(SCANS / span).toFixed(1)} scans/s sustained; ` +
    `${SCANS} of ${SCANS} stored once, in order`
  );
}

for (const steady of [false, true]) {
  test(`${SCANS} scans onto ${RECORDED} recorded finishers, ${steady ? 'at a steady rate' : 'as fast as the page accepts them'}`, async ({
    page,
    vexo,
  }, testInfo) => {
    await whenReady(page, vexo);
    const figures = await runScans(page, vexo, steady);
    console.log(figures);
    testInfo.annotations.push({ type: 'figures', description: figures });
  });
}
