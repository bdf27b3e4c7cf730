import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { insertFinishes, seedRaceDay, sql, storedFinishes, toast } from './race-day-data';
import { answerBox, bibsInOrder, confirmBox, listRows, openCapture, row, scanBurst, scanField } from './capture-page';
import { routeCalls } from '../support/page-calls';

type Case = {
  name: string;
  action: (page: Page) => Promise<void>;
  /** The notification the action ends with, if any. */
  done?: string;
  /** The places stored after the action and the scan of bib 45. */
  stored: [number, number | null][];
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

const answered = (button: string, yes: boolean) => async (p: Page) => {
  await p.getByRole('button', { name: button }).click();
  await answerBox(p, yes);
};

const cases: Case[] = [
  {
    name: '↩ Undo answered no',
    action: answered('↩ Undo', false),
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  {
    name: '↩ Undo answered yes',
    action: answered('↩ Undo', true),
    done: 'Last entry removed',
    stored: [
      [1, 123],
      [2, 45],
    ],
  },
  {
    name: '🗑 Clear answered no',
    action: answered('🗑 Clear', false),
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  { name: '🗑 Clear answered yes', action: answered('🗑 Clear', true), done: 'Race cleared', stored: [[1, 45]] },
  {
    name: 'a typed time saved with ✓',
    action: async (p) => {
      await p.getByLabel('Time of place 1').fill('10:01');
      await row(p, 1).getByRole('button', { name: '✓' }).click();
    },
    done: 'Time saved for place #1',
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  {
    name: 'a typed time saved with Enter',
    action: async (p) => {
      await p.getByLabel('Time of place 2').fill('10:09');
      await p.getByLabel('Time of place 2').press('Enter');
    },
    done: 'Time saved for place #2',
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  {
    name: '▶ Start Race',
    action: (p) => p.getByRole('button', { name: '▶ Start Race' }).click(),
    done: 'Race marked as active',
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  {
    name: '✓ Finish Race',
    action: async (p) => {
      await p.getByRole('button', { name: '▶ Start Race' }).click();
      await expect(toast(p, 'Race marked as active')).toBeVisible();
      await p.getByRole('button', { name: '✓ Finish Race' }).click();
    },
    done: 'Race marked as finished',
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ],
  },
  {
    name: 'the assign dialog, assigned',
    action: async (p) => {
      await openAssign(p);
      await assignDialog(p).getByLabel('Bib Number').fill('7');
      await assignDialog(p).getByRole('button', { name: 'Assign' }).click();
    },
    done: 'Athlete assigned',
    stored: [
      [1, 123],
      [2, 7],
      [3, 45],
    ],
  },
  {
    name: 'the assign dialog, assigned with Enter',
    action: async (p) => {
      await openAssign(p);
      await assignDialog(p).getByLabel('Bib Number').fill('7');
      await assignDialog(p).getByLabel('Bib Number').press('Enter');
    },
    done: 'Athlete assigned',
    stored: [
      [1, 123],
      [2, 7],
      [3, 45],
    ],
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
    stored: [
      [1, 123],
      [2, null],
      [3, 45],
    ] as [number, number | null][],
  })),
];

test.describe('after every action the next scan is recorded, and nothing else happens', () => {
  for (const c of cases) {
    test(c.name, async ({ readyPage: page, vexo }) => {
      const day = await seedRaceDay(vexo);
      await insertFinishes(vexo, day, unassignedPlaceTwo);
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
      await expect(assignDialog(page)).toHaveCount(0);
    });
  }
});

test.describe('scans made while a confirmation box is open wait, in sight, and are recorded in order once it is answered', () => {
  const cases = [
    {
      button: '↩ Undo',
      yes: false,
      stored: [
        [1, 123],
        [2, null],
        [3, 45],
        [4, 7],
      ],
    },
    {
      button: '↩ Undo',
      yes: true,
      stored: [
        [1, 123],
        [2, 45],
        [3, 7],
      ],
    },
    {
      button: '🗑 Clear',
      yes: false,
      stored: [
        [1, 123],
        [2, null],
        [3, 45],
        [4, 7],
      ],
    },
    {
      button: '🗑 Clear',
      yes: true,
      stored: [
        [1, 45],
        [2, 7],
      ],
    },
  ];
  for (const c of cases) {
    test(`${c.button} answered ${c.yes ? 'yes' : 'no'}`, async ({ readyPage: page, vexo }) => {
      const day = await seedRaceDay(vexo);
      await insertFinishes(vexo, day, unassignedPlaceTwo);
      await openCapture(page, vexo, day);
      await page.getByRole('button', { name: c.button }).click();
      await expect(confirmBox(page)).toBeVisible();

      // Two bursts of the scanner, into the box: the Enter of each answers nothing.
      await scanBurst(page, '000045');
      await scanBurst(page, '000007');
      await expect(confirmBox(page).getByRole('status')).toHaveText('2 scans wait, recorded in order once you answer: 000045, 000007');
      await page.waitForTimeout(300);
      await expect(confirmBox(page)).toBeVisible();
      expect(await bibsInOrder(vexo, day.raceId)).toEqual(unassignedPlaceTwo);

      await answerBox(page, c.yes);
      await expect(toast(page, `#${c.stored.at(-1)![0]} — Smith Anna`)).toBeVisible();
      expect(await bibsInOrder(vexo, day.raceId)).toEqual(c.stored);
      await expect(scanField(page)).toBeFocused();
    });
  }
});

test('undo removes the place named when it was pressed, and nothing when newer places were stored meanwhile', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, [
    [1, 123],
    [2, 7],
  ]);
  await openCapture(page, vexo, day);
  await page.getByRole('button', { name: '↩ Undo' }).click();
  await expect(confirmBox(page)).toContainText('Remove place #2 (Smith)?');
  // Another workstation on this race stores the third place while the box is open.
  await insertFinishes(vexo, day, [[3, 45]]);
  await answerBox(page, true);
  await expect(toast(page, 'Place #2 (Smith) was not removed: newer places have been stored since Undo was pressed')).toBeVisible();
  expect(await bibsInOrder(vexo, day.raceId)).toEqual([
    [1, 123],
    [2, 7],
    [3, 45],
  ]);
  await expect(listRows(page)).toHaveCount(3);
  // The next scan follows the stored places.
  await page.keyboard.type('12\n');
  await expect(toast(page, '#4 — Naidoo Mia')).toBeVisible();

  // The place named is removed meanwhile by another screen: nothing else goes.
  await page.getByRole('button', { name: '↩ Undo' }).click();
  await expect(confirmBox(page)).toContainText('Remove place #4 (Naidoo)?');
  await sql(vexo, 'DELETE FROM finishes WHERE race_id = ? AND place = 4', [day.raceId]);
  await answerBox(page, true);
  await expect(toast(page, 'Place #4 (Naidoo) was not removed: it is no longer stored')).toBeVisible();
  expect(await bibsInOrder(vexo, day.raceId)).toEqual([
    [1, 123],
    [2, 7],
    [3, 45],
  ]);
});

test.describe('a scanner burst is a scan wherever the focus is; a person types as before', () => {
  const targets: [string, (p: Page) => Promise<void>][] = [
    ['a time field', (p) => p.getByLabel('Time of place 1').click()],
    ['the assign dialog’s bib field', (p) => row(p, 2).getByRole('button', { name: '＋ Assign' }).click()],
    ['a mode button', (p) => p.getByRole('button', { name: '🏁 Finish Order' }).click()],
    ['a row', (p) => row(p, 1).getByRole('cell').nth(2).click()],
    ['the page', (p) => p.getByRole('heading', { level: 1 }).click()],
  ];
  for (const [where, focus] of targets) {
    test(`burst while ${where} has the focus`, async ({ readyPage: page, vexo }) => {
      const day = await seedRaceDay(vexo);
      await insertFinishes(vexo, day, unassignedPlaceTwo);
      await openCapture(page, vexo, day);
      await focus(page);
      const focused = await page.evaluate(() => document.activeElement?.outerHTML ?? '');
      await scanBurst(page, '000045');
      await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
      // Typed at a person's pace, the same keys go where the focus is (the scan field, outside a field).
      await page.evaluate((html) => {
        const again = [...document.querySelectorAll<HTMLElement>('input, button, div, h1')].find((e) => e.outerHTML === html);
        again?.focus();
      }, focused);
      await page.keyboard.type('12', { delay: 120 });
      expect(await bibsInOrder(vexo, day.raceId)).toEqual([...unassignedPlaceTwo, [3, 45]]);
      await expect(page.getByLabel('Time of place 1')).toHaveValue(where === 'a time field' ? '12' : '');
    });
  }

  const timeTargets: [string, (p: Page) => Promise<void>][] = [
    ['the scan field', (p) => scanField(p).focus()],
    ['a mode button', (p) => p.getByRole('button', { name: '🏁 Finish Order' }).focus()],
  ];
  for (const [where, focus] of timeTargets) {
    test(`a time label with a space, scanned while ${where} has the focus, is one scan`, async ({ readyPage: page, vexo }) => {
      const day = await seedRaceDay(vexo);
      await insertFinishes(vexo, day, unassignedPlaceTwo);
      await openCapture(page, vexo, day);
      await page.getByRole('button', { name: '⏱ Scan Times' }).click();
      await expect(scanField(page)).toBeFocused();
      await focus(page);
      await scanBurst(page, 'T 12:34.5');
      await expect(toast(page, 'Time 12:345 → place #1')).toBeVisible();
      // The space pressed no button and left nothing behind in the field.
      await expect(page.getByPlaceholder('⏱ Scan time barcode…')).toHaveValue('');
      await scanBurst(page, 'T 13:10');
      await expect(toast(page, 'Time 13:10 → place #2')).toBeVisible();
      expect((await storedFinishes(vexo, day.raceId)).map((f) => f.finish_time)).toEqual(['12:345', '13:10']);
    });
  }

  test('a burst while the race is still loading is recorded once it has loaded', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, unassignedPlaceTwo);
    let loaded!: () => void;
    const held = new Promise<void>((resolve) => (loaded = resolve));
    await routeCalls(page, async (call) => {
      if (/FROM races WHERE id/.test(String(call.args.query ?? ''))) await held;
    });
    await page.goto(vexo.urlFor(`/meeting/${day.meetingId}/capture/${day.raceId}`));
    await expect(page.getByText('Loading…')).toBeVisible();
    await scanBurst(page, '000045');
    loaded();
    await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([...unassignedPlaceTwo, [3, 45]]);
    await expect(scanField(page)).toHaveValue('');
  });

  test('a bib typed at a person’s pace while the race is still loading is recorded once it has loaded', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [[1, 123]]);
    let loaded!: () => void;
    const held = new Promise<void>((resolve) => (loaded = resolve));
    await routeCalls(page, async (call) => {
      if (/FROM races WHERE id/.test(String(call.args.query ?? ''))) await held;
    });
    await page.goto(vexo.urlFor(`/meeting/${day.meetingId}/capture/${day.raceId}`));
    await expect(page.getByText('Loading…')).toBeVisible();
    await page.keyboard.type('45\n', { delay: 120 });
    loaded();
    await expect(toast(page, '#2 — Dlamini Lerato')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 123],
      [2, 45],
    ]);
    await expect(scanField(page)).toHaveValue('');
    await expect(page.getByText('● Ready — 2 finishers recorded')).toBeVisible();
  });

  test('a time typed beside a row’s time field is no bib: it is refused and nothing is stored', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, unassignedPlaceTwo);
    await openCapture(page, vexo, day);
    // Bib 7 is a runner of the meeting: read as a bib, "7:42" would record her.
    await row(page, 1).getByRole('cell').nth(2).click();
    await page.keyboard.type('7:42\n', { delay: 120 });
    await expect(toast(page, 'Invalid bib: 7:42')).toBeVisible();
    await expect(scanField(page)).toHaveValue('');
    expect(await bibsInOrder(vexo, day.raceId)).toEqual(unassignedPlaceTwo);
    await expect(listRows(page)).toHaveCount(2);
  });

  test('a time typed at a person’s pace is stored; a burst in the middle of it is a scan and leaves it whole', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, unassignedPlaceTwo);
    await openCapture(page, vexo, day);
    const field = page.getByLabel('Time of place 1');
    await field.click();
    await page.keyboard.type('10:', { delay: 120 });
    await scanBurst(page, '000007');
    await expect(toast(page, '#3 — Smith Anna')).toBeVisible();
    await expect(field).toBeFocused();
    await page.keyboard.type('42', { delay: 120 });
    await expect(field).toHaveValue('10:42');
    await page.waitForTimeout(100);
    await page.keyboard.press('Enter');
    await expect(toast(page, 'Time saved for place #1')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([...unassignedPlaceTwo, [3, 7]]);
    expect((await storedFinishes(vexo, day.raceId))[0].finish_time).toBe('10:42');
  });
});
