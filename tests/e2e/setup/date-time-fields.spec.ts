/**
 * The date and time fields of the forms: empty when they hold nothing, typed digits fill each part
 * and move on, and a date or time that does not exist is refused with a message and not saved.
 */
import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addAthlete, addTeam, newMeeting, openSetup, select, toast } from './setup-data';

const dialog = (page: Page) => page.getByRole('dialog');
const save = (page: Page) => dialog(page).getByRole('button', { name: 'Save' });
const DATE_REFUSED = 'No such date: enter it as YYYY-MM-DD';
const TIME_REFUSED = 'No such time: enter it as HH:MM, from 00:00 to 23:59';

async function raceForm(page: Page, vexo: Parameters<typeof newMeeting>[1]): Promise<void> {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await page.getByRole('complementary').getByRole('button', { name: 'Races', exact: true }).click();
  await page.getByRole('button', { name: '+ Add Race' }).click();
  await dialog(page).getByLabel('Race Name *').fill('Girls U13');
  await dialog(page).getByLabel('Distance (km) *').fill('3');
}

const TYPED: { keys: string[]; shows: string; refused: boolean }[] = [
  { keys: ['0930'], shows: '09:30', refused: false },
  { keys: ['9', '30'], shows: '09:30', refused: false },
  { keys: ['1', ':', '5'], shows: '01:5', refused: true },
  { keys: ['0930', 'Backspace', 'Backspace', 'Backspace'], shows: '09', refused: true },
  { keys: ['2500'], shows: '25:00', refused: true },
  { keys: ['0960'], shows: '09:60', refused: true },
];

for (const c of TYPED) {
  test(`the start time typed as ${c.keys.join(' ')} shows ${c.shows}${c.refused ? ' and is refused' : ''}`, async ({ page, vexo }) => {
    await raceForm(page, vexo);
    const field = dialog(page).getByLabel('Start Time');
    await field.focus();
    for (const key of c.keys) await (key === 'Backspace' ? page.keyboard.press(key) : page.keyboard.type(key));
    await expect(field).toHaveValue(c.shows);
    await field.blur();
    if (c.refused) {
      await expect(dialog(page).getByText(TIME_REFUSED)).toBeVisible();
      await expect(field).toHaveAttribute('aria-invalid', 'true');
      await expect(save(page)).toBeDisabled();
    } else {
      await expect(dialog(page).getByText(TIME_REFUSED)).toHaveCount(0);
      await save(page).click();
      await expect(toast(page, 'Race created')).toBeVisible();
      expect(await select(vexo, 'SELECT start_time FROM races')).toEqual([{ start_time: c.shows }]);
    }
  });
}

test('an empty start time shows empty, saves no time, and a time typed over is taken', async ({ page, vexo }) => {
  await raceForm(page, vexo);
  const field = dialog(page).getByLabel('Start Time');
  await expect(field).toHaveValue('');
  await expect(field).toHaveAttribute('placeholder', 'HH:MM');
  await save(page).click();
  await expect(toast(page, 'Race created')).toBeVisible();
  expect(await select(vexo, 'SELECT start_time FROM races')).toEqual([{ start_time: null }]);

  await page.getByRole('article', { name: 'Girls U13' }).getByRole('button', { name: 'Edit Girls U13' }).click();
  await expect(field).toHaveValue('');
  await field.focus();
  await page.keyboard.type('1015');
  await page.keyboard.press('Enter');
  await expect(toast(page, 'Race updated')).toBeVisible();
  expect(await select(vexo, 'SELECT start_time FROM races')).toEqual([{ start_time: '10:15' }]);
});

test('the meeting date takes typed digits and refuses a date that does not exist', async ({ page, vexo }) => {
  await newMeeting(page, vexo);
  await page.getByRole('button', { name: '+ New Meeting' }).first().click();
  await dialog(page).getByLabel('Meeting Name *').fill('Winter League');
  await dialog(page).getByLabel('Venue *').fill('Riverside Fields');
  const date = dialog(page).getByLabel('Date *');
  const create = dialog(page).getByRole('button', { name: 'Create Meeting' });

  for (const typed of ['02/31/275760', '20250231', '2025-13-01']) {
    await date.fill('');
    await date.focus();
    await page.keyboard.type(typed);
    await expect(dialog(page).getByText(DATE_REFUSED)).toBeVisible();
    await expect(create).toBeDisabled();
  }
  await date.fill('');
  await date.focus();
  await page.keyboard.type('20250614');
  await expect(date).toHaveValue('2025-06-14');
  await expect(dialog(page).getByText(DATE_REFUSED)).toHaveCount(0);
  await create.click();
  await expect(toast(page, 'Meeting created')).toBeVisible();
  expect(await select(vexo, "SELECT date FROM meetings WHERE name = 'Winter League'")).toEqual([{ date: '2025-06-14' }]);
});

test('a date of birth typed as digits fills the category; one stored as imported is kept when the athlete is saved', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo, '2025-05-09');
  const team = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addAthlete(vexo, meetingId, 'Lerato', 'Dlamini', { team, dob: '29/02/2008' });
  await openSetup(page, vexo, meetingId);

  await page.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: '+ Add' }).click();
  await dialog(page).getByLabel('First Name *').fill('Sipho');
  await dialog(page).getByLabel('Last Name *').fill('Mokoena');
  await dialog(page).getByLabel('Date of Birth').focus();
  await page.keyboard.type('20120510');
  await expect(dialog(page).getByLabel('Date of Birth')).toHaveValue('2012-05-10');
  await expect(dialog(page).getByLabel('Age Category')).toHaveValue('U13');
  await save(page).click();
  await expect(toast(page, 'Athlete added')).toBeVisible();

  await page.getByRole('button', { name: 'Edit Lerato Dlamini' }).click();
  await expect(dialog(page).getByLabel('Date of Birth')).toHaveValue('29/02/2008');
  await expect(dialog(page).getByText(DATE_REFUSED)).toHaveCount(0);
  await dialog(page).getByLabel('First Name *').fill('Lerato Grace');
  await save(page).click();
  await expect(toast(page, 'Athlete updated')).toBeVisible();
  expect(await select(vexo, 'SELECT first_name, dob FROM athletes ORDER BY id')).toEqual([
    { first_name: 'Lerato Grace', dob: '29/02/2008' },
    { first_name: 'Sipho', dob: '2012-05-10' },
  ]);
});
