import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addAthlete, addTeam, newMeeting, openSetup, select, sql, toast } from './setup-data';
import { recordToasts, shownToasts } from '../raceday/capture-page';

const nav = (page: Page, name: string) => page.getByRole('complementary').getByRole('button', { name: new RegExp(name) });
const raceForm = (page: Page) => page.getByRole('dialog');
const confirmBox = (page: Page) => page.getByRole('alertdialog');

test('a race is added, edited and deleted from its card', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addAthlete(vexo, meetingId, 'Cy', 'Oh');
  await openSetup(page, vexo, meetingId);
  await nav(page, 'Races').click();
  await expect(page.getByRole('heading', { name: 'No races yet' })).toBeVisible();
  await expect(page.getByRole('main').getByText('0 races')).toBeVisible();

  await page.getByRole('button', { name: '+ Add Race' }).click();
  await expect(raceForm(page)).toHaveAccessibleName('New Race');
  const save = raceForm(page).getByRole('button', { name: 'Save' });
  await raceForm(page).getByLabel('Race Name *').fill('U13 Girls');
  await expect(save).toBeDisabled();
  await raceForm(page).getByLabel('Distance (km) *').fill('2.5');
  await raceForm(page).getByLabel('Start Time').fill('09:30');
  await raceForm(page).getByLabel('Gender Filter').selectOption({ label: 'Female' });
  await raceForm(page).getByLabel('Age Categories').fill('U13, U15');
  await save.click();
  await expect(toast(page, 'Race created')).toBeVisible();

  const card = page.getByRole('article', { name: 'U13 Girls' });
  await expect(card).toContainText('2.5 km');
  await expect(card).toContainText('pending');
  await expect(card).toContainText('🕐 09:30');
  await expect(card).toContainText('⚥ F');
  await expect(card).toContainText('🎯 U13, U15');
  await expect(card).toContainText('👥 0 entries');
  await expect(page.getByRole('main').getByText('1 races')).toBeVisible();
  const capture = card.getByRole('button', { name: '🔍 Capture' });
  await expect(capture).toBeDisabled();
  await expect(capture).toHaveAttribute('title', '1 athlete(s) not assigned to a team — resolve before capturing');
  await expect(card.getByRole('button', { name: '📊 Results' })).toBeEnabled();

  await card.getByRole('button', { name: 'Edit' }).click();
  await expect(raceForm(page)).toHaveAccessibleName('Edit Race');
  await expect(raceForm(page).getByLabel('Sequence #')).toHaveValue('1');
  await raceForm(page).getByLabel('Race Name *').fill('U13 Girls A');
  await raceForm(page).getByLabel('Sequence #').fill('');
  await raceForm(page).getByLabel('Start Time').fill('');
  await raceForm(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Race updated')).toBeVisible();
  expect(await select(vexo, 'SELECT name, distance_km, start_time, sequence_order, gender_filter, age_filter, status FROM races')).toEqual([
    { name: 'U13 Girls A', distance_km: 2.5, start_time: null, sequence_order: null, gender_filter: 'F', age_filter: 'U13, U15', status: 'pending' },
  ]);

  const edited = page.getByRole('article', { name: 'U13 Girls A' });
  await edited.getByRole('button', { name: 'Delete U13 Girls A' }).click();
  await expect(confirmBox(page)).toContainText('Delete race "U13 Girls A"? This cannot be undone.');
  await confirmBox(page).getByRole('button', { name: 'Cancel' }).click();
  await expect(edited).toBeVisible();
  await edited.getByRole('button', { name: 'Delete U13 Girls A' }).click();
  await confirmBox(page).getByRole('button', { name: '✕ Delete' }).click();
  await expect(toast(page, 'Race deleted')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'No races yet' })).toBeVisible();
});

test('meeting settings follow the global ones until saved, and keep their own values after', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await sql(vexo, "INSERT INTO settings (key, value) VALUES ('alloc.auto_on_import', 'false'), ('alloc.auto_on_save', 'true')");
  await openSetup(page, vexo, meetingId);
  await nav(page, 'Settings').click();
  await expect(page.getByRole('heading', { name: '⚙ Meeting Settings' })).toBeVisible();
  const onImport = page.getByRole('switch', { name: 'Auto-allocate on import' });
  const onSave = page.getByRole('switch', { name: 'Auto-allocate on athlete save' });
  await expect(onImport).not.toBeChecked();
  await expect(onSave).toBeChecked();

  await onImport.check();
  await page.getByLabel('Points system').selectOption({ label: 'High score wins' });
  await page.getByLabel('Team scorers').fill('7');
  const bands = page.getByRole('group', { name: /Medal band/ });
  await expect(bands).toHaveCount(3);
  await page.getByRole('button', { name: '+ Add band' }).click();
  await expect(bands.nth(3).getByLabel('From place')).toHaveValue('4');
  await expect(bands.nth(3).getByLabel('To place')).toHaveValue('13');
  await expect(bands.nth(3).getByLabel('Medal')).toHaveValue('bronze');
  await bands.nth(0).getByLabel('To place').fill('2');
  await bands.nth(1).getByRole('button', { name: 'Remove band' }).click();
  await page.getByRole('button', { name: '💾 Save Settings' }).click();
  await expect(toast(page, 'Meeting settings saved')).toBeVisible();

  // The global defaults change later; the meeting keeps what it saved.
  await sql(vexo, "UPDATE settings SET value = 'false' WHERE key = 'alloc.auto_on_save'");
  await openSetup(page, vexo, meetingId);
  await nav(page, 'Settings').click();
  await expect(onImport).toBeChecked();
  await expect(onSave).toBeChecked();
  await expect(page.getByLabel('Points system')).toHaveValue('high');
  await expect(page.getByLabel('Team scorers')).toHaveValue('7');
  await expect(bands).toHaveCount(3);
  expect(
    await Promise.all(
      [0, 1, 2].map(async (i) => [
        await bands.nth(i).getByLabel('From place').inputValue(),
        await bands.nth(i).getByLabel('To place').inputValue(),
        await bands.nth(i).getByLabel('Medal').inputValue(),
      ]),
    ),
  ).toEqual([
    ['1', '2', 'gold'],
    ['3', '3', 'bronze'],
    ['4', '13', 'bronze'],
  ]);
  await expect(bands.nth(0)).toContainText('🥇');
  await expect(bands.nth(1)).toContainText('🥉');

  const stored = await select<{ key: string; value: string }>(vexo, "SELECT key, value FROM settings WHERE key LIKE 'meeting.%' ORDER BY key");
  expect(stored).toEqual([
    { key: `meeting.${meetingId}.auto_on_import`, value: 'true' },
    { key: `meeting.${meetingId}.auto_on_save`, value: 'true' },
    {
      key: `meeting.${meetingId}.medal_bands`,
      value: JSON.stringify(
        JSON.stringify([
          { from: 1, to: 2, medal: 'gold' },
          { from: 3, to: 3, medal: 'bronze' },
          { from: 4, to: 13, medal: 'bronze' },
        ]),
      ),
    },
    { key: `meeting.${meetingId}.points_system`, value: '"high"' },
    { key: `meeting.${meetingId}.team_scorers`, value: '7' },
  ]);
});

test('"+ Add band" with no bands left adds places 1 to 10', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await openSetup(page, vexo, meetingId);
  await nav(page, 'Settings').click();
  const bands = page.getByRole('group', { name: /Medal band/ });
  for (let i = 0; i < 3; i++) await bands.first().getByRole('button', { name: 'Remove band' }).click();
  await expect(bands).toHaveCount(0);
  await page.getByRole('button', { name: '+ Add band' }).click();
  await expect(bands.first().getByLabel('From place')).toHaveValue('1');
  await expect(bands.first().getByLabel('To place')).toHaveValue('10');
});

test('"Team scorers" below one or not whole is refused and nothing is saved', async ({ page, vexo }) => {
  test.slow();
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await nav(page, 'Settings').click();
  await recordToasts(page);
  for (const [i, typed] of ['0', '-1', '2.5'].entries()) {
    await page.getByLabel('Team scorers').fill(typed);
    await page.getByRole('button', { name: '💾 Save Settings' }).click();
    await expect.poll(() => shownToasts(page)).toHaveLength(i + 1);
  }
  expect(await shownToasts(page)).toEqual(Array(3).fill('Team scorers must be a whole number of 1 or more'));
  expect(await select(vexo, "SELECT key FROM settings WHERE key LIKE 'meeting.%'")).toEqual([]);

  await page.getByLabel('Team scorers').fill('1');
  await page.getByRole('button', { name: '💾 Save Settings' }).click();
  await expect(toast(page, 'Meeting settings saved')).toBeVisible();
  expect(await select(vexo, 'SELECT value FROM settings WHERE key = ?', [`meeting.${meetingId}.team_scorers`])).toEqual([{ value: '1' }]);
});
