import type { Page } from '@playwright/test';
import { recordToasts, shownToasts } from '../raceday/capture-page';
import { test, expect } from '../fixtures';
import { addAthlete, addRace, addTeam, newMeeting, openSetup, select } from './setup-data';

// The meeting file on a disk of its own: the save meets the kernel's own ENOSPC.
test.use({ vexoOptions: { smallDisk: { bytes: 6 << 20 } } });

const FULL = 'database or disk is full';
const form = (page: Page) => page.getByRole('dialog');
const nav = (page: Page, name: string) => page.getByRole('complementary').getByRole('button', { name: new RegExp(name) });

type Edit = {
  name: string;
  /** Opens the form on the set-up page (or the meeting list) and changes one field. */
  open: (page: Page) => Promise<void>;
  success: string;
  stored: string;
  before: unknown[];
  after: unknown[];
};

const EDITS: Edit[] = [
  {
    name: 'an athlete edit',
    open: async (page) => {
      await page
        .getByRole('region', { name: 'Athletes' })
        .getByRole('row', { name: /Lee, Ann/ })
        .getByRole('button', { name: 'Edit' })
        .click();
      await form(page).getByLabel('First Name *').fill('Anna');
    },
    success: 'Athlete updated',
    stored: 'SELECT first_name AS v FROM athletes ORDER BY id',
    before: [{ v: 'Ann' }],
    after: [{ v: 'Anna' }],
  },
  {
    name: 'a race edit',
    open: async (page) => {
      await nav(page, 'Races').click();
      await page.getByRole('article', { name: 'Girls U13' }).getByRole('button', { name: 'Edit' }).click();
      await form(page).getByLabel('Race Name *').fill('Girls U13 A');
    },
    success: 'Race updated',
    stored: 'SELECT name AS v FROM races ORDER BY id',
    before: [{ v: 'Girls U13' }],
    after: [{ v: 'Girls U13 A' }],
  },
  {
    name: 'a new meeting',
    open: async (page) => {
      await page.getByTitle('Back to all meetings').click();
      await page.getByRole('button', { name: '+ New Meeting' }).first().click();
      await form(page).getByLabel('Meeting Name *').fill('Autumn XC');
      await form(page).getByLabel('Venue *').fill('Dam Road');
    },
    success: 'Meeting created',
    stored: 'SELECT name AS v FROM meetings ORDER BY id',
    before: [{ v: 'Hillcrest XC' }],
    after: [{ v: 'Hillcrest XC' }, { v: 'Autumn XC' }],
  },
];

for (const edit of EDITS) {
  test(`${edit.name} saved on a full disk says so, keeps its form, and is saved once space is freed`, async ({ page, vexo }) => {
    const meetingId = await newMeeting(page, vexo);
    const team = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
    await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
    await addAthlete(vexo, meetingId, 'Ann', 'Lee', { team, gender: 'F', category: 'U13' });
    await openSetup(page, vexo, meetingId);
    await recordToasts(page);
    await edit.open(page);
    const save = form(page).getByRole('button', { name: /^(Save|Create Meeting)$/ });

    vexo.disk!.fill();
    await save.click();
    await expect.poll(() => shownToasts(page)).toEqual([FULL]);
    await expect(form(page)).toBeVisible();
    await expect(save).toBeEnabled();
    expect(await select(vexo, edit.stored)).toEqual(edit.before);

    vexo.disk!.free();
    await save.click();
    await expect(form(page)).toHaveCount(0);
    await expect.poll(() => shownToasts(page)).toEqual([FULL, edit.success]);
    expect(await select(vexo, edit.stored)).toEqual(edit.after);
    expect(await select(vexo, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
  });
}
