import type { Page } from '@playwright/test';
import { expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { insertFinishes, seedRaceDay, sql, storedFinishes, toast, type Athlete, type RaceDay } from './race-day-data';
import { bibsInOrder, listRows, openCapture, recordToasts, row, scan, shownToasts } from './capture-page';
import { expectEveryBibOnce, runners, scanBurst, test } from './shared-race';

/** The race day (with `athletes`) on both pages' capture screens, each keeping its notifications; `page` is ready. */
async function bothOnOneRace(page: Page, other: Page, vexo: VexoServer, athletes?: Athlete[]): Promise<RaceDay> {
  const day = await seedRaceDay(vexo, athletes);
  for (const screen of [page, other]) {
    await openCapture(screen, vexo, day);
    await recordToasts(screen);
  }
  return day;
}

test.describe('two capture screens on one race', () => {
  test('a place taken by the other screen moves the finisher to the next free place', async ({ readyPage: page, vexo, otherWindow: other }) => {
    const day = await bothOnOneRace(page, other, vexo, runners(10, 6));

    // Turn about, each screen still counting on the places it handed out itself.
    for (const [screen, bib] of [
      [page, 10],
      [other, 11],
      [page, 12],
      [other, 13],
      [other, 14],
      [page, 15],
    ] as const) {
      await scan(screen, String(bib));
      await expect(listRows(screen).filter({ hasText: `Bib${bib}` })).toHaveCount(1);
    }
    await expectEveryBibOnce(vexo, day.raceId, [
      { page, bibs: [10, 12, 15] },
      { page: other, bibs: [11, 13, 14] },
    ]);
    // The list shows what is stored, the other screen's finishers included.
    await expect(listRows(other)).toHaveCount(5);
    await expect(row(other, 4)).toContainText('Bib13');
  });

  test('scans fired at both screens at once are each stored once, without gaps', async ({ readyPage: page, vexo, otherWindow: other }) => {
    const day = await bothOnOneRace(page, other, vexo, runners(100, 40));

    const mine = Array.from({ length: 20 }, (_, i) => 100 + 2 * i);
    const theirs = mine.map((bib) => bib + 1);
    await Promise.all([scanBurst(page, mine), scanBurst(other, theirs)]);
    await expectEveryBibOnce(vexo, day.raceId, [
      { page, bibs: mine },
      { page: other, bibs: theirs },
    ]);
  });

  test('the same runner scanned on both screens is recorded once', async ({ readyPage: page, vexo, otherWindow: other }) => {
    const day = await bothOnOneRace(page, other, vexo);
    await scan(page, '7');
    await expect(toast(page, '#1 — Smith Anna')).toBeVisible();
    // The other screen has not seen place 1: its insert is refused, and the reloaded list holds her.
    await scan(other, '7');
    await expect(toast(other, 'Anna Smith already recorded')).toBeVisible();
    await scan(other, '45');
    await expect(toast(other, '#2 — Dlamini Lerato')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 7],
      [2, 45],
    ]);
  });
});

test('a race reopened with a gap in its places records after the largest place', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, [
    [1, 123],
    [2, 7],
    [4, null],
    [5, null],
    [6, null],
  ]);
  await openCapture(page, vexo, day);
  await scan(page, '45');
  await expect(toast(page, '#7 — Dlamini Lerato')).toBeVisible();
  await scan(page, '12');
  await expect(toast(page, '#8 — Naidoo Mia')).toBeVisible();
  expect((await bibsInOrder(vexo, day.raceId)).slice(-2)).toEqual([
    [7, 45],
    [8, 12],
  ]);
});

test('an insert that stores nothing for a free place is an error, never a recorded finish', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await sql(vexo, 'CREATE TRIGGER swallow_finishes BEFORE INSERT ON finishes BEGIN SELECT RAISE(IGNORE); END');
  await openCapture(page, vexo, day);
  await recordToasts(page);
  await scan(page, '7');
  await expect(toast(page, 'Place #1 was not stored')).toBeVisible();
  await sql(vexo, 'DROP TRIGGER swallow_finishes');
  // The place was given back; the scan stays listed until it is stored.
  await page.getByRole('region', { name: 'Not stored' }).getByRole('button', { name: 'Store all again' }).click();
  await expect(toast(page, '#1 — Smith Anna')).toBeVisible();
  expect(await shownToasts(page)).toEqual(['Place #1 was not stored', '#1 — Smith Anna']);
  expect(await storedFinishes(vexo, day.raceId)).toHaveLength(1);
});
