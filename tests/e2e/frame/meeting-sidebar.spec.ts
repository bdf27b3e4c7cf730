import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { insertAthlete, insertMeeting, insertRace, reopen } from './meeting-data';

const LOGO = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"/>').toString('base64');

/** A meeting with races in the statuses finished, pending, active, pending (in list order). */
async function meetingWithRaces(vexo: VexoServer) {
  const id = await insertMeeting(vexo, { name: 'Hillcrest XC', date: '2025-03-15', venue: 'Hillcrest Park', logo: LOGO });
  const races = [];
  for (const [i, [name, status, start]] of (
    [
      ['U11 Boys', 'finished', '08:30'],
      ['U13 Girls', 'pending', null],
      ['U15 Boys', 'active', '09:30'],
      ['Senior Men', 'pending', '10:00'],
    ] as const
  ).entries()) {
    races.push(await insertRace(vexo, id, { name, status, start_time: start, distance_km: 2 + i, sequence_order: i + 1 }));
  }
  await insertAthlete(vexo, id, 'Ada');
  return { id, races };
}

async function openMeeting(page: Page, name: string) {
  await page.getByRole('article', { name }).getByRole('button', { name: 'Open' }).click();
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();
}

const sidebarOf = (page: Page) => page.getByRole('complementary');
const entry = (page: Page, name: string) =>
  sidebarOf(page)
    .getByRole('navigation')
    .getByRole('button', { name: new RegExp(`^${name}`) });

test('opening a meeting swaps in the meeting sidebar with its summary and entries', async ({ readyPage: page, vexo }) => {
  await meetingWithRaces(vexo);
  await reopen(page, vexo, '/');
  await openMeeting(page, 'Hillcrest XC');

  const sidebar = sidebarOf(page);
  await expect(sidebar.getByRole('link')).toHaveCount(0);
  const meeting = sidebar.getByRole('region', { name: 'Open meeting' });
  await expect(meeting.locator('img')).toHaveAttribute('src', LOGO);
  await expect(meeting).toContainText('Hillcrest XC');
  await expect(meeting).toContainText('📅 2025-03-15');
  await expect(meeting).toContainText('📍 Hillcrest Park');
  await expect(meeting).toContainText('1 athletes');
  await expect(meeting).toContainText('4 races');

  await expect(sidebar.getByRole('navigation').getByRole('button')).toHaveText([
    /Program/,
    /Athletes/,
    /Races/,
    /Import/,
    /Capture/,
    /Pick race|⇅/,
    /Results/,
    /Pick race|⇅/,
    /Reports/,
    /Settings/,
  ]);
  await expect(entry(page, 'Athletes')).toHaveAttribute('aria-current', 'true');
  await expect(sidebar.getByText('v0.1.0')).toBeVisible();
  await expect(sidebar.getByText('Cross Country')).toHaveCount(0);
});

test('the active race defaults to the first active one and Capture and Results open it', async ({ readyPage: page, vexo }) => {
  const { id, races } = await meetingWithRaces(vexo);
  await reopen(page, vexo, `/meeting/${id}`);
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();

  await expect(entry(page, 'Capture')).toHaveText(/Capture\s*U15 Boys/);
  await expect(entry(page, 'Results')).toHaveText(/Results\s*U15 Boys/);
  await expect(page.getByRole('region', { name: 'Select Race' })).toHaveCount(0);

  await entry(page, 'Capture').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/capture/${races[2]}$`));
  await entry(page, 'Results').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/results/${races[2]}$`));
  // The last set-up view stays highlighted on the race screens.
  await expect(entry(page, 'Athletes')).toHaveAttribute('aria-current', 'true');

  await entry(page, 'Program').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/program$`));
  await entry(page, 'Reports').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/print$`));
});

test('the race picker lists the races, picks one for Capture or Results, and closes', async ({ readyPage: page, vexo }) => {
  const { id, races } = await meetingWithRaces(vexo);
  await reopen(page, vexo, `/meeting/${id}`);
  const pickers = sidebarOf(page).getByRole('button', { name: 'Pick race' });
  const picker = page.getByRole('region', { name: 'Select Race' });

  await pickers.first().click();
  await expect(picker).toBeVisible();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}$`));
  const rows = picker.getByRole('listitem');
  await expect(rows).toHaveText([/U11 Boys\s*2km · 08:30/, /U13 Girls\s*3km(?! ·)/, /U15 Boys\s*4km · 09:30/, /Senior Men\s*5km · 10:00/]);
  await expect(rows.nth(2)).toHaveAttribute('aria-current', 'true');
  await expect(rows.nth(2)).toHaveCSS('border-left-color', 'rgb(106, 173, 106)');

  await pickers.nth(1).click();
  await expect(picker).toHaveCount(0);
  await pickers.nth(1).click();

  await rows.nth(1).getByRole('button', { name: 'Results' }).click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/results/${races[1]}$`));
  await expect(picker).toHaveCount(0);
  await expect(entry(page, 'Capture')).toHaveText(/U13 Girls/);

  await pickers.first().click();
  await expect(rows.nth(1)).toHaveAttribute('aria-current', 'true');
  await rows.nth(3).getByRole('button', { name: 'Capture' }).click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/capture/${races[3]}$`));

  // Moving with the entries leaves an open picker open; only Close (or ⇅) shuts it.
  await pickers.first().click();
  await entry(page, 'Results').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}/results/${races[3]}$`));
  await expect(picker).toBeVisible();
  await picker.getByRole('button', { name: 'Close' }).click();
  await expect(picker).toHaveCount(0);
});

test('set-up entries write the view and go to the set-up screen only when elsewhere', async ({ readyPage: page, vexo }) => {
  const { id, races } = await meetingWithRaces(vexo);
  await reopen(page, vexo, `/meeting/${id}`);
  await expect(page.getByRole('region', { name: 'Athletes' })).toBeVisible();

  const historyLength = () => page.evaluate(() => history.length);
  const before = await historyLength();
  await entry(page, 'Races').click();
  await expect(entry(page, 'Races')).toHaveAttribute('aria-current', 'true');
  await expect(entry(page, 'Athletes')).not.toHaveAttribute('aria-current');
  await expect(page.getByRole('button', { name: '+ Add Race' })).toBeVisible();
  expect(await historyLength()).toBe(before);

  await entry(page, 'Capture').click();
  await expect(page).toHaveURL(new RegExp(`/capture/${races[2]}$`));
  await entry(page, 'Settings').click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}$`));
  await expect(page.getByRole('heading', { name: '⚙ Meeting Settings' })).toBeVisible();
  await expect(entry(page, 'Settings')).toHaveAttribute('aria-current', 'true');
  for (const name of ['Program', 'Capture', 'Results', 'Reports']) {
    await expect(entry(page, name)).not.toHaveAttribute('aria-current');
  }
});

test('leaving the meeting forgets it, by the home button or by any other path', async ({ readyPage: page, vexo }) => {
  const { id, races } = await meetingWithRaces(vexo);
  await reopen(page, vexo, '/');
  await openMeeting(page, 'Hillcrest XC');
  await entry(page, 'Import').click();

  await page.getByTitle('Back to all meetings').click();
  await expect(page).toHaveURL(/\/$/);
  await expect(sidebarOf(page).getByRole('link', { name: 'Meetings' })).toHaveAttribute('aria-current', 'page');

  // A race screen on its own has no meeting context: the global sidebar stays.
  await reopen(page, vexo, `/meeting/${id}/capture/${races[0]}`);
  await expect(sidebarOf(page).getByRole('link')).toHaveCount(4);
  await expect(sidebarOf(page).locator('[aria-current]')).toHaveCount(0);

  // Opened again, then left through the browser's back button: the view starts over at athletes.
  await reopen(page, vexo, '/');
  await openMeeting(page, 'Hillcrest XC');
  await entry(page, 'Races').click();
  await page.goBack();
  await expect(page).toHaveURL(/\/$/);
  await expect(sidebarOf(page).getByRole('link')).toHaveCount(4);
  await page.goForward();
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();
  await expect(entry(page, 'Athletes')).toHaveAttribute('aria-current', 'true');
});

test('a meeting without races: Capture and Results go nowhere until a race exists', async ({ readyPage: page, vexo }) => {
  const id = await insertMeeting(vexo, { name: 'Empty Meet', date: '2025-03-15' });
  await reopen(page, vexo, `/meeting/${id}`);
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();
  const meeting = page.getByRole('region', { name: 'Open meeting' });
  await expect(meeting).toContainText('0 athletes');
  await expect(meeting).toContainText('0 races');
  await expect(meeting.locator('img')).toHaveCount(0);

  await entry(page, 'Capture').click();
  await entry(page, 'Results').click();
  await sidebarOf(page).getByRole('button', { name: 'Pick race' }).first().click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${id}$`));
  await expect(page.getByRole('region', { name: 'Select Race' })).toHaveCount(0);
  await expect(entry(page, 'Capture')).toHaveText(/^\S+\s*Capture\s*$/);
});

test('a meeting that does not exist leaves the global sidebar', async ({ page, vexo }) => {
  await reopen(page, vexo, '/meeting/999');
  await expect(page.getByRole('main')).toContainText('Meeting not found');
  await expect(sidebarOf(page).getByRole('link')).toHaveCount(4);
  await expect(page.getByTitle('Back to all meetings')).toHaveCount(0);
});
