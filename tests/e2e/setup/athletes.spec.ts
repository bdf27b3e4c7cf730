import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addAthlete, addRace, addTeam, athleteSummary, newMeeting, openSetup, select, teamEntry, toast } from './setup-data';

const athletesPanel = (page: Page) => page.getByRole('region', { name: 'Athletes' });
const confirmBox = (page: Page) => page.getByRole('alertdialog');

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('a new meeting shows the empty panels', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await expect(page.getByRole('region', { name: 'Teams' })).toContainText(/No teams yet\s*Add a team first/);
  await expect(athletesPanel(page)).toHaveText('Select a team');
});

test('an id without a meeting ends in "Meeting not found"', async ({ page, vexo }) => {
  await newMeeting(page, vexo);
  await page.goto(vexo.urlFor('/meeting/999'));
  await expect(page.getByRole('heading', { name: 'Meeting not found' })).toBeVisible();
  await expect(page.getByRole('status')).toHaveCount(0);
});

test('dragging an athlete by its handle onto another team moves it there, with a floating label', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  const harriers = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  const riverside = await addTeam(vexo, meetingId, 'Riverside AC', 'RAC');
  const race = await addRace(vexo, meetingId, 'Open');
  const ann = await addAthlete(vexo, meetingId, 'Ann', 'Lee', { team: harriers });
  await addAthlete(vexo, meetingId, 'Bo', 'Ng', { team: harriers });
  await vexo.invoke('plugin:sql|execute', {
    db: 'sqlite:vexo.db',
    query: 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)',
    values: [race, ann],
  });
  await openSetup(page, vexo, meetingId);

  const handle = athletesPanel(page)
    .getByRole('row', { name: /Lee, Ann/ })
    .getByTitle('Drag to reassign team');
  const from = await centre(handle);

  // A press and release without moving changes nothing.
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await expect(page.getByRole('tooltip')).toBeVisible();
  await page.mouse.up();
  await expect(page.getByRole('tooltip')).toHaveCount(0);

  // Released over its own team: nothing either.
  await page.mouse.down();
  const own = await centre(teamEntry(page, 'Hillcrest Harriers'));
  await page.mouse.move(own.x, own.y, { steps: 4 });
  await page.mouse.up();

  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const to = await centre(teamEntry(page, 'Riverside AC'));
  await page.mouse.move(to.x, to.y, { steps: 6 });
  const label = page.getByRole('tooltip');
  await expect(label).toHaveText('Lee, Ann');
  const labelBox = (await label.boundingBox())!;
  expect([Math.round(labelBox.x), Math.round(labelBox.y)]).toEqual([Math.round(to.x + 12), Math.round(to.y - 16)]);
  await expect(athletesPanel(page).getByRole('row', { name: /Lee, Ann/ })).toHaveCSS('opacity', '0.35');
  await page.mouse.up();

  await expect(toast(page, 'Lee moved to Riverside AC')).toBeVisible();
  await expect(label).toHaveCount(0);
  await expect(athletesPanel(page).getByRole('row')).toHaveText([/Name/, /Ng, Bo/]);
  await expect(toast(page, 'moved to')).toHaveCount(1);
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Ann Lee → RAC [Open]', 'Bo Ng → HHR []']);
  expect(riverside).toBeGreaterThan(harriers);
});

test('bulk deletion counts its athletes in the singular and the plural', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  const harriers = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addTeam(vexo, meetingId, 'Riverside AC', 'RAC');
  for (const [first, last] of [
    ['Ann', 'Lee'],
    ['Bo', 'Ng'],
    ['Cy', 'Oh'],
  ])
    await addAthlete(vexo, meetingId, first, last, { team: harriers });
  await openSetup(page, vexo, meetingId);
  const panel = athletesPanel(page);

  await panel.getByRole('checkbox', { name: 'Select Ann Lee' }).check();
  await expect(panel).toContainText('1 selected');
  await panel.getByRole('button', { name: '🗑 Delete 1' }).click();
  await expect(confirmBox(page)).toHaveAccessibleName('Delete Athletes');
  await expect(confirmBox(page)).toContainText('Delete 1 athlete? This cannot be undone.');
  await confirmBox(page).getByRole('button', { name: '🗑 Delete 1' }).click();
  await expect(toast(page, '1 athlete deleted')).toBeVisible();
  await expect(panel.getByRole('row')).toHaveText([/Name/, /Ng, Bo/, /Oh, Cy/]);
  await expect(panel.getByRole('checkbox', { name: 'Select all' })).not.toBeChecked();

  await panel.getByRole('checkbox', { name: 'Select all' }).check();
  await expect(panel).toContainText('2 selected');
  await panel.getByRole('button', { name: '🗑 Delete 2' }).click();
  await expect(confirmBox(page)).toContainText('Delete 2 athletes? This cannot be undone.');
  await confirmBox(page).getByRole('button', { name: 'Cancel' }).click();
  await expect(panel.getByRole('row')).toHaveCount(3);
  await panel.getByRole('button', { name: '🗑 Delete 2' }).click();
  await confirmBox(page).getByRole('button', { name: '🗑 Delete 2' }).click();
  await expect(toast(page, '2 athletes deleted')).toBeVisible();
  await expect(panel).toContainText(/No athletes in this team\s*Add manually or import/);

  await teamEntry(page, 'Riverside AC').click();
  await panel.getByRole('button', { name: '🗑 All' }).click();
  await expect(confirmBox(page)).toContainText('Delete ALL 0 athletes in "Riverside AC"? This cannot be undone.');
  await confirmBox(page).getByRole('button', { name: '🗑 Delete All' }).click();
  await expect(toast(page, '0 athletes deleted')).toBeVisible();
  expect(await select(vexo, 'SELECT COUNT(*) AS n FROM athletes WHERE meeting_id = ?', [meetingId])).toEqual([{ n: 0 }]);
});

test('deleting a team moves its athletes to the unassigned entry', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  const harriers = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addTeam(vexo, meetingId, 'Riverside AC', 'RAC');
  await addAthlete(vexo, meetingId, 'Ann', 'Lee', { team: harriers });
  await addAthlete(vexo, meetingId, 'Bo', 'Ng', { team: harriers });
  await addAthlete(vexo, meetingId, 'Cy', 'Oh');
  await openSetup(page, vexo, meetingId);
  const teams = page.getByRole('region', { name: 'Teams' });
  await expect(teams.getByRole('button', { name: '? · Unassigned 1' })).toBeVisible();

  await teamEntry(page, 'Hillcrest Harriers').hover();
  await teams.getByRole('button', { name: 'Delete Hillcrest Harriers', exact: true }).click();
  await expect(confirmBox(page)).toContainText('Delete team "Hillcrest Harriers"? Athletes will become unassigned.');
  await confirmBox(page).getByRole('button', { name: '✕ Delete' }).click();
  await expect(toast(page, 'Team deleted')).toBeVisible();
  await expect(teams.getByRole('button', { name: '? · Unassigned 3' })).toBeVisible();
  await expect(athletesPanel(page)).toHaveText('Select a team');

  await teams.getByRole('button', { name: '? · Unassigned 3' }).click();
  await expect(athletesPanel(page).getByRole('heading')).toHaveText('· Unassigned');
  await expect(athletesPanel(page).getByRole('row')).toHaveText([/Name/, /Lee, Ann/, /Ng, Bo/, /Oh, Cy/]);
});

test("the race list of a row sets the athlete's one entry, and auto-allocation reports its counts", async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  const team = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  const girls = await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
  await addRace(vexo, meetingId, 'Girls Open', { gender: 'F', sequence: 2 });
  const ann = await addAthlete(vexo, meetingId, 'Ann', 'Lee', { team, gender: 'F', category: 'U13' });
  await addAthlete(vexo, meetingId, 'Bo', 'Ng', { team, gender: 'M' });
  await addAthlete(vexo, meetingId, 'Di', 'Po', { team, gender: 'F', category: 'U15' });
  for (const race of [girls, girls + 1]) {
    await vexo.invoke('plugin:sql|execute', {
      db: 'sqlite:vexo.db',
      query: 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)',
      values: [race, ann],
    });
  }
  await openSetup(page, vexo, meetingId);
  const annRace = athletesPanel(page).getByRole('combobox', { name: 'Race of Ann Lee' });
  await expect(annRace.locator('option:checked')).toHaveText('Girls U13');
  await expect(annRace).not.toHaveClass(/no-entry/);
  await expect(athletesPanel(page).getByRole('combobox', { name: 'Race of Bo Ng' })).toHaveClass(/no-entry/);

  await annRace.selectOption({ label: 'Girls Open' });
  await expect.poll(() => athleteSummary(vexo, meetingId)).toEqual(['Ann Lee → HHR [Girls Open]', 'Bo Ng → HHR []', 'Di Po → HHR []']);
  await annRace.selectOption({ label: '— none —' });
  await expect(annRace).toHaveClass(/no-entry/);

  await athletesPanel(page).getByRole('button', { name: '⚡ Auto-allocate' }).click();
  // Ann fits both races, Bo none, Di only the open one.
  await expect(toast(page, 'Allocated: 1 · 1 ambiguous · 1 no match')).toBeVisible();
  await expect(athletesPanel(page).getByRole('combobox', { name: 'Race of Di Po' }).locator('option:checked')).toHaveText('Girls Open');
  await page.getByRole('complementary').getByRole('button', { name: /Races/ }).click();
  await expect(page.getByRole('article', { name: 'Girls Open' })).toContainText('👥 1 entries');
});
