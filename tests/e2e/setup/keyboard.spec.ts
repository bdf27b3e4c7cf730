/**
 * The set-up page worked from the keyboard alone: the teams as a list box whose ✎ and ✕ follow
 * their entry, the athletes' rows one Tab stop each with their controls on the arrow keys, and
 * Enter in a form's last field saving it as Save does.
 */
import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { enter } from '../support/app-data';
import { addAthlete, addRace, addTeam, newMeeting, openSetup, select, toast } from './setup-data';

const teamsPanel = (page: Page) => page.getByRole('region', { name: 'Teams' });
const athletesPanel = (page: Page) => page.getByRole('region', { name: 'Athletes' });
const shownTeam = (page: Page) => athletesPanel(page).getByRole('heading').first();
const entry = (page: Page, code: string) => teamsPanel(page).getByRole('button', { name: new RegExp(`^${code} `) });
/** The ✎ and ✕ of an entry are shown when their box is opaque. */
const shown = (button: Locator) => expect(button.locator('..')).toHaveCSS('opacity', '1');
const hidden = (button: Locator) => expect(button.locator('..')).toHaveCSS('opacity', '0');

async function focusedIsInside(region: Locator): Promise<boolean> {
  return region.evaluate((el) => el.contains(document.activeElement));
}

test('team entries: arrows move, Enter and Space select, and ✎ and ✕ are Tab stops after their entry', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  for (const [name, code] of [
    ['Alpha Harriers', 'ALP'],
    ['Bravo AC', 'BRV'],
    ['Charlie Club', 'CHC'],
  ]) {
    const team = await addTeam(vexo, meetingId, name, code);
    await addAthlete(vexo, meetingId, 'Runner', `of ${code}`, { team });
  }
  await openSetup(page, vexo, meetingId);
  await expect(shownTeam(page)).toHaveText('Alpha Harriers');

  // The list is one stop: Tab from "+ Add" reaches the selected entry and no other.
  await teamsPanel(page).getByRole('button', { name: '+ Add' }).focus();
  await page.keyboard.press('Tab');
  await expect(entry(page, 'ALP')).toBeFocused();
  await expect(entry(page, 'ALP')).toHaveAttribute('aria-current', 'true');

  await page.keyboard.press('ArrowDown');
  await expect(entry(page, 'BRV')).toBeFocused();
  await expect(shownTeam(page)).toHaveText('Alpha Harriers');
  await page.keyboard.press('Enter');
  await expect(shownTeam(page)).toHaveText('Bravo AC');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Space');
  await expect(shownTeam(page)).toHaveText('Charlie Club');
  await page.keyboard.press('ArrowDown');
  await expect(entry(page, 'CHC')).toBeFocused();
  await page.keyboard.press('Home');
  await expect(entry(page, 'ALP')).toBeFocused();
  await page.keyboard.press('ArrowUp');
  await expect(entry(page, 'ALP')).toBeFocused();
  await page.keyboard.press('End');
  await expect(entry(page, 'CHC')).toBeFocused();
  await page.keyboard.press('ArrowUp');
  await expect(entry(page, 'BRV')).toBeFocused();

  // ✎ and ✕ show with the keyboard in their entry, and only then.
  const edit = teamsPanel(page).getByRole('button', { name: 'Edit Bravo AC', exact: true });
  const remove = teamsPanel(page).getByRole('button', { name: 'Delete Bravo AC', exact: true });
  await shown(edit);
  await hidden(teamsPanel(page).getByRole('button', { name: 'Edit Alpha Harriers', exact: true }));
  await page.keyboard.press('Tab');
  await expect(edit).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(remove).toBeFocused();
  await shown(remove);
  await page.keyboard.press('Tab');
  expect(await focusedIsInside(teamsPanel(page))).toBe(false);
  await hidden(edit);
  await page.keyboard.press('Shift+Tab');
  await expect(remove).toBeFocused();

  // Renaming from the keyboard; Escape leaves it as it was and gives the focus back to ✎.
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  const form = page.getByRole('dialog', { name: 'Edit Team' });
  await expect(form.getByLabel('Team Name *')).toBeFocused();
  await page.keyboard.type(' Renamed');
  await page.keyboard.press('Escape');
  await expect(form).toHaveCount(0);
  await expect(edit).toBeFocused();
  await shown(edit);
  await page.keyboard.press('Enter');
  await form.getByLabel('Team Name *').fill('Bravo Athletic Club');
  await page.keyboard.press('Enter');
  await expect(toast(page, 'Team updated')).toBeVisible();
  const renamed = teamsPanel(page).getByRole('button', { name: 'Edit Bravo Athletic Club', exact: true });
  await expect(renamed).toBeFocused();

  // Deleting from the keyboard: the entry now in its place takes the focus.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  const question = page.getByRole('alertdialog', { name: 'Delete Team' });
  await expect(question).toContainText('Delete team "Bravo Athletic Club"? Athletes will become unassigned.');
  await page.keyboard.press('Escape');
  await expect(question).toHaveCount(0);
  await expect(teamsPanel(page).getByRole('button', { name: 'Delete Bravo Athletic Club', exact: true })).toBeFocused();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await expect(toast(page, 'Team deleted')).toBeVisible();
  await expect(entry(page, 'CHC')).toBeFocused();
  expect(await select(vexo, 'SELECT short_code FROM teams ORDER BY short_code')).toEqual([{ short_code: 'ALP' }, { short_code: 'CHC' }]);
});

test('athlete rows are one Tab stop each, the arrow keys reach their controls, and Edit and ✕ name their athlete', async ({ page, vexo }) => {
  // Twenty rows, walked key by key.
  test.setTimeout(60_000);
  const meetingId = await newMeeting(page, vexo);
  const team = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  const race = await addRace(vexo, meetingId, 'Open 5 km');
  await addRace(vexo, meetingId, 'Open 8 km');
  const ids: number[] = [];
  for (let i = 1; i <= 20; i++) {
    const n = String(i).padStart(2, '0');
    ids.push(await addAthlete(vexo, meetingId, `First${n}`, `Runner ${n}`, { team }));
  }
  await enter(vexo, race, ids[17]);
  await openSetup(page, vexo, meetingId);
  const panel = athletesPanel(page);
  const named = (name: string) => panel.getByRole('button', { name, exact: true });
  for (const n of ['01', '18', '20']) {
    await expect(named(`Edit First${n} Runner ${n}`)).toHaveCount(1);
    await expect(named(`Delete First${n} Runner ${n}`)).toHaveCount(1);
  }

  // The 18th athlete is 18 presses of Tab away from the header's tick box.
  await panel.getByRole('checkbox', { name: 'Select all' }).focus();
  for (let i = 0; i < 18; i++) await page.keyboard.press('Tab');
  await expect(panel.getByRole('checkbox', { name: 'Select First18 Runner 18' })).toBeFocused();
  await page.keyboard.press('Space');
  await expect(panel.getByText('1 selected', { exact: true })).toBeVisible();

  // Right along the row; the race list keeps its race when the arrows go past it.
  const raceList = panel.getByRole('combobox', { name: 'Race of First18 Runner 18' });
  await page.keyboard.press('ArrowRight');
  await expect(raceList).toBeFocused();
  await page.keyboard.press('ArrowRight');
  await expect(named('Edit First18 Runner 18')).toBeFocused();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await expect(panel.getByRole('checkbox', { name: 'Select First18 Runner 18' })).toBeFocused();
  await expect(raceList).toHaveValue(String(race));
  expect(await select(vexo, 'SELECT race_id, athlete_id FROM race_entries')).toEqual([{ race_id: race, athlete_id: ids[17] }]);

  // Down to the next row, in the column last reached; Tab keeps to that column.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await expect(named('Edit First19 Runner 19')).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(named('Edit First20 Runner 20')).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(named('Edit First20 Runner 20')).toBeFocused();
  await page.keyboard.press('Shift+Tab');
  await expect(named('Edit First19 Runner 19')).toBeFocused();

  await page.keyboard.press('Enter');
  const form = page.getByRole('dialog', { name: 'Edit Athlete' });
  await expect(form.getByLabel('First Name *')).toHaveValue('First19');
  await page.keyboard.press('Escape');
  await expect(form).toHaveCount(0);
  await expect(named('Edit First19 Runner 19')).toBeFocused();

  // A row's own ✕ from the keyboard: the row now in its place takes the focus.
  await page.keyboard.press('ArrowRight');
  await expect(named('Delete First19 Runner 19')).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('alertdialog')).toContainText('Delete First19 Runner 19?');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await expect(toast(page, 'Athlete deleted')).toBeVisible();
  await expect(named('Delete First20 Runner 20')).toBeFocused();
  expect(await select(vexo, 'SELECT count(*) AS n FROM athletes')).toEqual([{ n: 19 }]);
});

type FormCase = {
  name: string;
  /** Opens the form and fills it, leaving the focus in its last field. */
  fill: (page: Page) => Promise<void>;
  saved: string;
  stored: string;
};

const dialog = (page: Page) => page.getByRole('dialog');

const FORMS: FormCase[] = [
  {
    name: 'new team',
    fill: async (page) => {
      await teamsPanel(page).getByRole('button', { name: '+ Add' }).click();
      await dialog(page).getByLabel('Team Name *').fill('Eastfield Academy');
      await dialog(page).getByLabel('Short Code *').fill('EFA');
    },
    saved: 'Team added',
    stored: "SELECT count(*) AS n FROM teams WHERE short_code = 'EFA'",
  },
  {
    name: 'new athlete',
    fill: async (page) => {
      await athletesPanel(page).getByRole('button', { name: '+ Add' }).click();
      await dialog(page).getByLabel('First Name *').fill('Lerato');
      await dialog(page).getByLabel('Last Name *').fill('Dlamini');
      await dialog(page).getByLabel('Bib Number').fill('42');
    },
    saved: 'Athlete added',
    stored: "SELECT count(*) AS n FROM athletes WHERE last_name = 'Dlamini' AND bib_number = 42",
  },
  {
    name: 'new race',
    fill: async (page) => {
      await page.getByRole('complementary').getByRole('button', { name: 'Races', exact: true }).click();
      await page.getByRole('button', { name: '+ Add Race' }).click();
      await dialog(page).getByLabel('Race Name *').fill('Girls U13');
      await dialog(page).getByLabel('Distance (km) *').fill('3');
      await dialog(page).getByLabel('Age Categories').fill('U13');
    },
    saved: 'Race created',
    stored: "SELECT count(*) AS n FROM races WHERE name = 'Girls U13' AND age_filter = 'U13'",
  },
  {
    name: 'import’s manual athlete',
    fill: async (page) => {
      await athletesPanel(page).getByRole('button', { name: '📥 Import' }).click();
      await dialog(page).getByRole('tab', { name: '✏️ Manual' }).click();
      await dialog(page).getByLabel('First Name *').fill('Sipho');
      await dialog(page).getByLabel('Last Name *').fill('Mokoena');
      await dialog(page).getByLabel('Bib Number').fill('43');
    },
    saved: 'Sipho Mokoena added',
    stored: "SELECT count(*) AS n FROM athletes WHERE last_name = 'Mokoena' AND bib_number = 43",
  },
];

for (const c of FORMS) {
  test(`Enter in the last field of the ${c.name} form saves it as Save does`, async ({ page, vexo }) => {
    const meetingId = await newMeeting(page, vexo);
    await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
    await openSetup(page, vexo, meetingId);
    await c.fill(page);
    await page.keyboard.press('Enter');
    await expect(toast(page, c.saved)).toBeVisible();
    expect(await select(vexo, c.stored)).toEqual([{ n: 1 }]);
  });
}

test('Enter in a form whose Save is off saves nothing and keeps the form', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await teamsPanel(page).getByRole('button', { name: '+ Add' }).click();
  await dialog(page).getByLabel('Team Name *').fill('Eastfield Academy');
  await expect(dialog(page).getByRole('button', { name: 'Save' })).toBeDisabled();
  await page.keyboard.press('Enter');
  await dialog(page).getByLabel('Short Code *').focus();
  await page.keyboard.press('Enter');
  await expect(dialog(page)).toBeVisible();
  await expect(dialog(page).getByLabel('Team Name *')).toHaveValue('Eastfield Academy');
  expect(await select(vexo, 'SELECT count(*) AS n FROM teams')).toEqual([{ n: 0 }]);
});
