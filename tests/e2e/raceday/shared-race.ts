/** Checks for two capture screens recording one race: every finish shown as recorded is stored once. */
import type { Page } from '@playwright/test';
import { test as base, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { storedFinishes, type Athlete } from './race-day-data';
import { scanField, shownToasts } from './capture-page';

/**
 * The screen fixtures plus `otherWindow`: a second page on the same program, in a window of its
 * own so that both are in view, as two capture screens side by side are, and each takes its keys.
 */
export const test = base.extend<{ otherWindow: Page }>({
  otherWindow: async ({ browser }, use, testInfo) => {
    // Two windows of the screen share the machine: give the test room.
    testInfo.setTimeout(testInfo.timeout * 3);
    const context = await browser.newContext();
    await use(await context.newPage());
    await context.close();
  },
});

/** Runners with bibs first..first+count-1, all of one team. */
export const runners = (first: number, count: number): Athlete[] =>
  Array.from({ length: count }, (_, i) => ({
    bib: first + i,
    first: `Runner${first + i}`,
    last: `Bib${first + i}`,
    team: 'RVR',
    cat: 'U13',
    gender: 'F',
  }));

/** A scanner's burst at the page: each bib, then Enter, without waiting for the screen. */
export async function scanBurst(page: Page, bibs: number[]): Promise<void> {
  await scanField(page).focus();
  await page.keyboard.type(bibs.map((bib) => `${bib}\n`).join(''));
}

/**
 * Every bib is stored exactly once, at places 1..n without a gap, and each page announced for
 * each of its bibs the place stored, and nothing else.
 */
export async function expectEveryBibOnce(vexo: VexoServer, raceId: number, pages: { page: Page; bibs: number[] }[]): Promise<void> {
  const all = pages.flatMap((p) => p.bibs);
  await expect.poll(async () => (await storedFinishes(vexo, raceId)).length).toBe(all.length);
  const stored = await storedFinishes(vexo, raceId);
  expect(stored.map((f) => f.place)).toEqual(all.map((_, i) => i + 1));
  expect(stored.map((f) => f.bib).sort((a, b) => a! - b!)).toEqual([...all].sort((a, b) => a - b));
  const placeOf = new Map(stored.map((f) => [f.bib, f.place]));
  for (const { page, bibs } of pages) {
    const expected = bibs.map((bib) => `#${placeOf.get(bib)} — Bib${bib} Runner${bib}`);
    await expect.poll(() => shownToasts(page)).toHaveLength(bibs.length);
    expect(await shownToasts(page)).toEqual(expected);
  }
}
