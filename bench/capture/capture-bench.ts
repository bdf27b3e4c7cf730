/** What the capture benchmarks share: a race with finishers already recorded, and the page's own clock on every scan. */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../tests/support/vexo-server';
import { select, sql } from '../../tests/e2e/raceday/race-day-data';

declare global {
  interface Window {
    enterTimes: number[];
    scanTimes: { shown: Record<string, number> };
  }
}

/** `scripts/bench --quick` sets BENCH_QUICK: each benchmark then runs a small load, only to show that it still works. */
export const QUICK = process.env.BENCH_QUICK === '1';

async function insertMany(vexo: VexoServer, head: string, rows: unknown[][]): Promise<void> {
  const batch = 200;
  for (let start = 0; start < rows.length; start += batch) {
    const part = rows.slice(start, start + batch);
    const marks = `(${part[0].map(() => '?').join(', ')})`;
    await sql(vexo, `${head} VALUES ${part.map(() => marks).join(', ')}`, part.flat());
  }
}

/** A meeting of `recorded + more` athletes (bibs 1 upwards) whose race has the first `recorded` of them as finishers. */
export async function seedRace(vexo: VexoServer, recorded: number, more: number): Promise<{ meetingId: number; raceId: number }> {
  const meetingId = await sql(vexo, "INSERT INTO meetings (name, date, venue) VALUES ('Bench XC', '2025-05-17', 'Bench Park')");
  const teamId = await sql(vexo, "INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Bench Club', 'BEN')", [meetingId]);
  const raceId = await sql(vexo, "INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'Open', 5, 'active')", [meetingId]);
  const athletes = Array.from({ length: recorded + more }, (_, i) => [meetingId, teamId, `First${i + 1}`, `Last${i + 1}`, 'Senior', i + 1]);
  await insertMany(vexo, 'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, age_category, bib_number)', athletes);
  await sql(
    vexo,
    `INSERT INTO finishes (race_id, place, athlete_id)
      SELECT ?, bib_number, id FROM athletes WHERE meeting_id = ? AND bib_number <= ?`,
    [raceId, meetingId, recorded],
  );
  return { meetingId, raceId };
}

/**
 * Opens the capture screen of the race, once its table counts `rows` finishers (the list draws
 * only the rows in view) and the scan field has the focus.
 */
export async function openCapture(page: Page, vexo: VexoServer, race: { meetingId: number; raceId: number }, rows: number): Promise<void> {
  // Every Enter is stamped before the screen routes it: the screen takes the keys at the window
  // and may stop a scan's Enter there. The n-th Enter is the n-th scan's.
  await page.addInitScript(() => {
    window.enterTimes = [];
    addEventListener('keydown', (event) => event.key === 'Enter' && window.enterTimes.push(performance.now()), true);
  });
  await page.goto(vexo.urlFor(`/meeting/${race.meetingId}/capture/${race.raceId}`));
  await expectRowCount(page, rows, 30_000);
  await expect(page.getByPlaceholder('🔍 Scan or type bib number…')).toBeFocused();
}

/** Waits until the finish table counts `rows` finishers. */
export async function expectRowCount(page: Page, rows: number, timeout?: number): Promise<void> {
  // One more row: the table's head.
  await expect(page.getByRole('table', { name: 'Finishers' })).toHaveAttribute('aria-rowcount', String(rows + 1), { timeout });
}

/** Records, per bib, when its row was first drawn; the Enter times count from here on. */
export async function instrument(page: Page): Promise<void> {
  await page.evaluate(() => {
    const body = document.querySelector('.finish-table [role=rowgroup]:last-child')!;
    window.enterTimes = [];
    window.scanTimes = { shown: {} };
    new MutationObserver((records) => {
      const bibs = records.flatMap((record) =>
        [...record.addedNodes].flatMap((node) =>
          node instanceof HTMLElement
            ? [...(node.matches('.finish') ? [node] : node.querySelectorAll('.finish'))].map(
                (row) => row.querySelector('.chip')?.textContent?.trim() ?? '',
              )
            : [],
        ),
      );
      // The row is on screen in the frame after the one in which it was inserted.
      if (bibs.length) requestAnimationFrame(() => bibs.forEach((bib) => (window.scanTimes.shown[bib] ??= performance.now())));
    }).observe(body, { childList: true, subtree: true });
  });
}

/** Enter → row shown for each of `bibs` (scanned in this order), sorted, once every one of them is on screen. */
export async function latenciesOf(page: Page, bibs: string[]): Promise<number[]> {
  // Waiting by locator would walk the whole table again and again, and slow the page it measures.
  await page.waitForFunction((wanted) => wanted.every((bib) => bib in window.scanTimes.shown), bibs, { timeout: 120_000, polling: 250 });
  const { enterTimes, scanTimes } = await page.evaluate(() => ({ enterTimes: window.enterTimes, scanTimes: window.scanTimes }));
  if (enterTimes.length !== bibs.length) throw new Error(`${enterTimes.length} Enter presses for ${bibs.length} scans`);
  return bibs.map((bib, i) => scanTimes.shown[bib] - enterTimes[i]).sort((a, b) => a - b);
}

/** The time from the first Enter to the last row shown, in seconds. */
export async function scanSpan(page: Page): Promise<number> {
  return page.evaluate(() => (Math.max(...Object.values(window.scanTimes.shown)) - Math.min(...window.enterTimes)) / 1000);
}

export const percentile = (sorted: number[], q: number): number => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];

export const latencyText = (sorted: number[]): string =>
  `Enter → row shown median ${percentile(sorted, 0.5).toFixed(1)} ms, p99 ${percentile(sorted, 0.99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`;

/** The race's stored finishes as place and bib, in place order. */
export const storedPlaces = (vexo: VexoServer, raceId: number) =>
  select<{ place: number; bib: number }>(
    vexo,
    'SELECT f.place, a.bib_number AS bib FROM finishes f JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place',
    [raceId],
  );

/** Types `bibs` one scan every `intervalMs`, each a bib and Enter as a keyboard-wedge scanner sends them. */
export async function scanSteadily(page: Page, bibs: string[], intervalMs: number): Promise<void> {
  const start = Date.now();
  for (const [i, bib] of bibs.entries()) {
    const wait = start + i * intervalMs - Date.now();
    if (wait > 0) await page.waitForTimeout(wait);
    await page.keyboard.type(`${bib}\n`);
  }
}
