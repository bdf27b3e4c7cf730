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
import { select, sql, whenReady } from '../../tests/e2e/raceday/race-day-data';

const RECORDED = 1_000;
const SCANS = 200;
const STEADY_INTERVAL_MS = 50;

declare global {
  interface Window {
    scanTimes: { enter: Record<string, number>; shown: Record<string, number> };
  }
}

async function insertMany(vexo: VexoServer, head: string, rows: unknown[][]): Promise<void> {
  const batch = 200;
  for (let start = 0; start < rows.length; start += batch) {
    const part = rows.slice(start, start + batch);
    const marks = `(${part[0].map(() => '?').join(', ')})`;
    await sql(vexo, `${head} VALUES ${part.map(() => marks).join(', ')}`, part.flat());
  }
}

/** A meeting of 1,200 athletes (bibs 1 to 1,200) whose race has the first 1,000 recorded. */
async function seed(vexo: VexoServer): Promise<{ meetingId: number; raceId: number }> {
  const meetingId = await sql(vexo, "INSERT INTO meetings (name, date, venue) VALUES ('Bench XC', '2025-05-17', 'Bench Park')");
  const teamId = await sql(vexo, "INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Bench Club', 'BEN')", [meetingId]);
  const raceId = await sql(vexo, "INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'Open', 5, 'active')", [meetingId]);
  const athletes = Array.from({ length: RECORDED + SCANS }, (_, i) => [meetingId, teamId, `First${i + 1}`, `Last${i + 1}`, 'Senior', i + 1]);
  await insertMany(vexo, 'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, age_category, bib_number)', athletes);
  await sql(
    vexo,
    `INSERT INTO finishes (race_id, place, athlete_id)
      SELECT ?, bib_number, id FROM athletes WHERE meeting_id = ? AND bib_number <= ?`,
    [raceId, meetingId, RECORDED],
  );
  return { meetingId, raceId };
}

/** Records, per bib, when Enter was pressed on it and when its row was first drawn. */
async function instrument(page: Page): Promise<void> {
  await page.evaluate(() => {
    const field = document.querySelector<HTMLInputElement>('input[placeholder^="🔍"]')!;
    const body = document.querySelector('.finish-table [role=rowgroup]:last-child')!;
    window.scanTimes = { enter: {}, shown: {} };
    field.addEventListener(
      'keydown',
      (event) => {
        if (event.key === 'Enter') window.scanTimes.enter[field.value.trim()] = performance.now();
      },
      true,
    );
    new MutationObserver((records) => {
      const bibs = records.flatMap((record) =>
        [...record.addedNodes].flatMap((node) =>
          node instanceof HTMLElement ? [...(node.matches('.finish') ? [node] : node.querySelectorAll('.finish'))].map((row) => row.querySelector('.chip')?.textContent?.trim() ?? '') : [],
        ),
      );
      // The row is on screen in the frame after the one in which it was inserted.
      if (bibs.length) requestAnimationFrame(() => bibs.forEach((bib) => (window.scanTimes.shown[bib] ??= performance.now())));
    }).observe(body, { childList: true, subtree: true });
  });
}

const percentile = (sorted: number[], q: number): number => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];

async function runScans(page: Page, vexo: VexoServer, steady: boolean): Promise<string> {
  const { meetingId, raceId } = await seed(vexo);
  await page.goto(vexo.urlFor(`/meeting/${meetingId}/capture/${raceId}`));
  const rows = page.locator('.finish-table .finish');
  await expect(rows).toHaveCount(RECORDED, { timeout: 30_000 });
  const field = page.getByPlaceholder('🔍 Scan or type bib number…');
  await expect(field).toBeFocused();
  await instrument(page);

  const bibs = Array.from({ length: SCANS }, (_, i) => String(RECORDED + 1 + ((i * 37) % SCANS)));
  if (steady) {
    const start = Date.now();
    for (const [i, bib] of bibs.entries()) {
      const wait = start + i * STEADY_INTERVAL_MS - Date.now();
      if (wait > 0) await page.waitForTimeout(wait);
      await page.keyboard.type(`${bib}\n`);
    }
  } else {
    await page.keyboard.type(bibs.map((bib) => `${bib}\n`).join(''));
  }
  // Waiting by locator would walk the whole table again and again, and slow the page it measures.
  await page.waitForFunction((count) => Object.keys(window.scanTimes.shown).length === count, SCANS, { timeout: 120_000, polling: 250 });
  await expect(rows).toHaveCount(RECORDED + SCANS);

  const { enter, shown } = await page.evaluate(() => window.scanTimes);
  const latencies = bibs.map((bib) => shown[bib] - enter[bib]).sort((a, b) => a - b);
  const span = (Math.max(...Object.values(shown)) - Math.min(...Object.values(enter))) / 1000;

  const stored = await select<{ place: number; bib: number }>(
    vexo,
    'SELECT f.place, a.bib_number AS bib FROM finishes f JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place',
    [raceId],
  );
  expect(stored.map((row) => row.place)).toEqual(Array.from({ length: RECORDED + SCANS }, (_, i) => i + 1));
  expect(stored.slice(RECORDED).map((row) => String(row.bib))).toEqual(bibs);

  return (
    `${steady ? `steady ${1000 / STEADY_INTERVAL_MS} scans/s` : 'as fast as accepted'}: ` +
    `Enter → row shown median ${percentile(latencies, 0.5).toFixed(1)} ms, p99 ${percentile(latencies, 0.99).toFixed(1)} ms, ` +
    `max ${latencies[latencies.length - 1].toFixed(1)} ms; ${(SCANS / span).toFixed(1)} scans/s sustained; ` +
    `${SCANS} of ${SCANS} stored once, in order`
  );
}

for (const steady of [false, true]) {
  test(`${SCANS} scans onto ${RECORDED} recorded finishers, ${steady ? 'at a steady rate' : 'as fast as the page accepts them'}`, async ({ page, vexo }, testInfo) => {
    await whenReady(page, vexo);
    const figures = await runScans(page, vexo, steady);
    console.log(figures);
    testInfo.annotations.push({ type: 'figures', description: figures });
  });
}
