import type { Dialog, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { insertFinishes, seedRaceDay, toast, whenReady } from './race-day-data';
import { bibsInOrder, listRows, openCapture, row, scanField } from './capture-page';

/** Answers every confirmation box the page opens with `yes`, keeping its question. */
function answerEvery(page: Page, yes: () => boolean): string[] {
  const questions: string[] = [];
  page.on('dialog', (dialog: Dialog) => {
    questions.push(dialog.message());
    void (yes() ? dialog.accept() : dialog.dismiss());
  });
  return questions;
}

type Case = {
  name: string;
  action: (page: Page) => Promise<void>;
  /** The notification the action ends with, if any. */
  done?: string;
  yes?: boolean;
  /** The places stored after the action and the scan of bib 45. */
  stored: [number, number | null][];
  questions?: number;
};

const unassignedPlaceTwo: [number, number | null][] = [
  [1, 123],
  [2, null],
];

const assignDialog = (page: Page) => page.getByRole('dialog');
async function openAssign(page: Page): Promise<void> {
  await row(page, 2).getByRole('button', { name: '＋ Assign' }).click();
  await expect(assignDialog(page).getByLabel('Bib Number')).toBeFocused();
}

const cases: Case[] = [
  { name: '↩ Undo answered no', action: (p) => p.getByRole('button', { name: '↩ Undo' }).click(), yes: false, questions: 1, stored: [[1, 123], [2, null], [3, 45]] },
  { name: '↩ Undo answered yes', action: (p) => p.getByRole('button', { name: '↩ Undo' }).click(), done: 'Last entry removed', yes: true, questions: 1, stored: [[1, 123], [2, 45]] },
  { name: '🗑 Clear answered no', action: (p) => p.getByRole('button', { name: '🗑 Clear' }).click(), yes: false, questions: 1, stored: [[1, 123], [2, null], [3, 45]] },
  { name: '🗑 Clear answered yes', action: (p) => p.getByRole('button', { name: '🗑 Clear' }).click(), done: 'Race cleared', yes: true, questions: 1, stored: [[1, 45]] },
  {
    name: 'a typed time saved with ✓',
    action: async (p) => {
      await p.getByLabel('Time of place 1').fill('10:01');
      await row(p, 1).getByRole('button', { name: '✓' }).click();
    },
    done: 'Time saved for place #1',
    stored: [[1, 123], [2, null], [3, 45]],
  },
  {
    name: 'a typed time saved with Enter',
    action: async (p) => {
      await p.getByLabel('Time of place 2').fill('10:09');
      await p.getByLabel('Time of place 2').press('Enter');
    },
    done: 'Time saved for place #2',
    stored: [[1, 123], [2, null], [3, 45]],
  },
  { name: '▶ Start Race', action: (p) => p.getByRole('button', { name: '▶ Start Race' }).click(), done: 'Race marked as active', stored: [[1, 123], [2, null], [3, 45]] },
  {
    name: '✓ Finish Race',
    action: async (p) => {
      await p.getByRole('button', { name: '▶ Start Race' }).click();
      await expect(toast(p, 'Race marked as active')).toBeVisible();
      await p.getByRole('button', { name: '✓ Finish Race' }).click();
    },
    done: 'Race marked as finished',
    stored: [[1, 123], [2, null], [3, 45]],
  },
  {
    name: 'the assign dialog, assigned',
    action: async (p) => {
      await openAssign(p);
      await assignDialog(p).getByLabel('Bib Number').fill('7');
      await assignDialog(p).getByRole('button', { name: 'Assign' }).click();
    },
    done: 'Athlete assigned',
    stored: [[1, 123], [2, 7], [3, 45]],
  },
  {
    name: 'the assign dialog, assigned with Enter',
    action: async (p) => {
      await openAssign(p);
      await assignDialog(p).getByLabel('Bib Number').fill('7');
      await assignDialog(p).getByLabel('Bib Number').press('Enter');
    },
    done: 'Athlete assigned',
    stored: [[1, 123], [2, 7], [3, 45]],
  },
  ...(
    [
      ['Cancel', (p: Page) => assignDialog(p).getByRole('button', { name: 'Cancel' }).click()],
      ['✕', (p: Page) => assignDialog(p).getByRole('button', { name: '✕' }).click()],
      ['the backdrop', (p: Page) => p.mouse.click(5, 5)],
    ] as const
  ).map(([how, close]) => ({
    name: `the assign dialog, closed by ${how}`,
    action: async (p: Page) => {
      await openAssign(p);
      await close(p);
      await expect(assignDialog(p)).toHaveCount(0);
    },
    stored: [[1, 123], [2, null], [3, 45]] as [number, number | null][],
  })),
];

test.describe('after every action the next scan is recorded, and nothing else happens', () => {
  for (const c of cases) {
    test(c.name, async ({ page, vexo }) => {
      await whenReady(page, vexo);
      const day = await seedRaceDay(vexo);
      await insertFinishes(vexo, day, unassignedPlaceTwo);
      const questions = answerEvery(page, () => c.yes ?? false);
      await openCapture(page, vexo, day);
      await expect(scanField(page)).toBeFocused();

      await c.action(page);
      if (c.done) await expect(toast(page, c.done)).toBeVisible();
      await expect(scanField(page)).toBeFocused();
      // A scanner's burst: the digits, then Enter, at once.
      await page.keyboard.type('45\n');

      await expect(toast(page, `#${c.stored.at(-1)![0]} — Dlamini Lerato`)).toBeVisible();
      await expect(listRows(page)).toHaveCount(c.stored.length);
      expect(await bibsInOrder(vexo, day.raceId)).toEqual(c.stored);
      expect(questions).toHaveLength(c.questions ?? 0);
      await expect(assignDialog(page)).toHaveCount(0);
    });
  }
});

test('a scan typed while a confirmation box is open neither answers it nor presses its button again', async ({ page, vexo }) => {
  await whenReady(page, vexo);
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, unassignedPlaceTwo);
  await openCapture(page, vexo, day);
  const questions: string[] = [];
  page.on('dialog', async (dialog) => {
    questions.push(dialog.message());
    // The scanner fires while the box waits for the official, who then says no.
    const typing = page.keyboard.type('45\n');
    await new Promise((settle) => setTimeout(settle, 300));
    await dialog.dismiss();
    await typing;
  });
  await page.getByRole('button', { name: '🗑 Clear' }).click();
  await expect.poll(() => questions).toHaveLength(1);
  await expect(scanField(page)).toBeFocused();
  await page.keyboard.type('7\n');
  await expect(toast(page, /^#\d — Smith Anna$/)).toBeVisible();

  expect(questions).toEqual(['Clear ALL finish data for this race? This cannot be undone.']);
  await expect(toast(page, 'Race cleared')).toHaveCount(0);
  // The box held the keyboard: the scan made while it was open is not recorded, and not taken for an answer.
  expect((await bibsInOrder(vexo, day.raceId)).slice(0, 2)).toEqual(unassignedPlaceTwo);
  expect((await bibsInOrder(vexo, day.raceId)).filter(([, bib]) => bib === 7)).toHaveLength(1);
});
