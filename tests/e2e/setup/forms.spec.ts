import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addAthlete, addRace, addTeam, athleteSummary, newMeeting, openSetup, select, teamEntry, toast } from './setup-data';

const form = (page: Page) => page.getByRole('dialog');
const athletesPanel = (page: Page) => page.getByRole('region', { name: 'Athletes' });

test('the team form stores the code in capitals and selects the team it added', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Riverside AC', 'RAC');
  await openSetup(page, vexo, meetingId);
  await expect(athletesPanel(page).getByRole('heading', { name: 'Riverside AC' })).toBeVisible();

  await page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: '+ Add' }).click();
  await expect(form(page)).toHaveAccessibleName('New Team');
  await form(page).getByLabel('Team Name *').fill('Hillcrest Harriers');
  await expect(form(page).getByRole('button', { name: 'Save' })).toBeDisabled();
  await form(page).getByLabel('Short Code *').fill('hwk');
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Team added')).toBeVisible();
  await expect(athletesPanel(page).getByRole('heading', { name: 'Hillcrest Harriers' })).toBeVisible();
  expect(await select(vexo, 'SELECT name, short_code FROM teams ORDER BY name')).toEqual([
    { name: 'Hillcrest Harriers', short_code: 'HWK' },
    { name: 'Riverside AC', short_code: 'RAC' },
  ]);

  // A code another team holds is refused; the form keeps what was typed.
  await teamEntry(page, 'Hillcrest Harriers').hover();
  await page.getByRole('button', { name: 'Edit Hillcrest Harriers', exact: true }).click();
  await expect(form(page)).toHaveAccessibleName('Edit Team');
  await form(page).getByLabel('Short Code *').fill('rac');
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'UNIQUE constraint failed: teams.meeting_id, teams.short_code')).toBeVisible();
  await expect(form(page).getByLabel('Short Code *')).toHaveValue('rac');
});

test('the athlete form fills the category live, hints at its race and saves without an entry while allocation on save is off', async ({
  page,
  vexo,
}) => {
  const meetingId = await newMeeting(page, vexo, '2025-05-09');
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
  await addRace(vexo, meetingId, 'Girls Senior', { gender: 'F', ages: 'Senior', sequence: 2 });
  await addRace(vexo, meetingId, 'Boys U13', { gender: 'M', ages: 'U13', sequence: 3 });
  await openSetup(page, vexo, meetingId);

  await athletesPanel(page).getByRole('button', { name: '+ Add' }).click();
  await expect(form(page)).toHaveAccessibleName('New Athlete');
  await expect(form(page).getByLabel('Gender')).toHaveValue('M');
  const race = form(page).getByLabel('Race');
  await form(page).getByLabel('Gender').selectOption({ label: 'Female' });
  // No category yet: every race open to girls is a candidate.
  await expect(form(page)).toContainText('⚠ 2 races match — please select one');
  await expect(race.locator('option')).toHaveText(['— Auto / None —', '✓ Girls U13 (3km)', '✓ Girls Senior (3km)', '· Boys U13 (3km)']);

  await form(page).getByLabel('Date of Birth').fill('2012-05-10');
  await expect(form(page).getByLabel('Age Category')).toHaveValue('U13');
  await expect(form(page)).toContainText('⚡ Will auto-allocate to: Girls U13');
  await race.selectOption({ label: '· Boys U13 (3km)' });
  await expect(form(page)).not.toContainText('Will auto-allocate');
  await race.selectOption({ label: '— Auto / None —' });

  await form(page).getByLabel('First Name *').fill('Ann');
  await form(page).getByLabel('Last Name *').fill('Lee');
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Athlete added')).toBeVisible();
  await expect(form(page)).toHaveCount(0);
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Ann Lee → HHR []']);
  expect(await select(vexo, 'SELECT dob, gender, age_category, bib_number FROM athletes')).toEqual([
    { dob: '2012-05-10', gender: 'F', age_category: 'U13', bib_number: 1 },
  ]);

  // Editing only the name enters the athlete again into the race the list shows.
  await athletesPanel(page).getByRole('combobox', { name: 'Race of Ann Lee' }).selectOption({ label: 'Girls U13' });
  await expect.poll(() => athleteSummary(vexo, meetingId)).toEqual(['Ann Lee → HHR [Girls U13]']);
  await athletesPanel(page)
    .getByRole('row', { name: /Lee, Ann/ })
    .getByRole('button', { name: 'Edit' })
    .click();
  await expect(form(page)).toHaveAccessibleName('Edit Athlete');
  await expect(race.locator('option:checked')).toHaveText('✓ Girls U13 (3km)');
  await form(page).getByLabel('First Name *').fill('Anna');
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Athlete updated')).toBeVisible();
  // The notification comes before the entry is set again; the form closes once it is.
  await expect(form(page)).toHaveCount(0);
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Anna Lee → HHR [Girls U13]']);
});

test('saving with allocation on save enters the single match and warns about several', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo, '2025-05-09');
  const team = await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
  await addRace(vexo, meetingId, 'Open', { sequence: 2 });
  await addAthlete(vexo, meetingId, 'Bo', 'Ng', { team, gender: 'M' });
  await addAthlete(vexo, meetingId, 'Di', 'Po', { team, gender: 'F', category: 'U13' });
  await vexo.invoke('plugin:sql|execute', {
    db: 'sqlite:vexo.db',
    query: 'INSERT INTO settings (key, value) VALUES (?, ?)',
    values: [`meeting.${meetingId}.auto_on_save`, 'true'],
  });
  await openSetup(page, vexo, meetingId);

  for (const name of ['Ng, Bo', 'Po, Di']) {
    await athletesPanel(page)
      .getByRole('row', { name: new RegExp(name) })
      .getByRole('button', { name: 'Edit' })
      .click();
    await form(page).getByRole('button', { name: 'Save' }).click();
    await expect(form(page)).toHaveCount(0);
  }
  await expect(toast(page, 'Multiple races match — please allocate manually')).toBeVisible();
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Bo Ng → HHR [Open]', 'Di Po → HHR []']);
});

test('an unassigned athlete opens with no team, and Save waits for one', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addAthlete(vexo, meetingId, 'Cy', 'Oh');
  await openSetup(page, vexo, meetingId);
  await page
    .getByRole('region', { name: 'Teams' })
    .getByRole('button', { name: /Unassigned/ })
    .click();
  await athletesPanel(page)
    .getByRole('row', { name: /Oh, Cy/ })
    .getByRole('button', { name: 'Edit' })
    .click();
  await expect(form(page).getByLabel('Team *').locator('option:checked')).toHaveText('— Select team —');
  await expect(form(page).getByLabel('Gender')).toHaveValue('M');
  await expect(form(page).getByRole('button', { name: 'Save' })).toBeDisabled();
  await form(page).getByLabel('Team *').selectOption({ label: 'Hillcrest Harriers (HHR)' });
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Athlete updated')).toBeVisible();
  expect(await select(vexo, 'SELECT gender FROM athletes')).toEqual([{ gender: 'M' }]);
  await expect(page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: /Unassigned/ })).toHaveCount(0);
});

test('the forms take blank names and codes as empty, cut codes after six characters and refuse bibs out of range', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await openSetup(page, vexo, meetingId);

  await page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: '+ Add' }).click();
  await form(page).getByLabel('Team Name *').fill('   ');
  await form(page).getByLabel('Short Code *').fill('  ');
  await expect(form(page).getByRole('button', { name: 'Save' })).toBeDisabled();
  await form(page).getByLabel('Team Name *').fill('Abcde Lions');
  await form(page).getByLabel('Short Code *').fill('Abcde🦁X');
  await expect(form(page).getByLabel('Short Code *')).toHaveValue('Abcde🦁');
  await form(page).getByRole('button', { name: 'Save' }).click();
  await expect(toast(page, 'Team added')).toBeVisible();
  expect(await select(vexo, "SELECT short_code FROM teams WHERE name = 'Abcde Lions'")).toEqual([{ short_code: 'ABCDE🦁' }]);

  await athletesPanel(page).getByRole('button', { name: '+ Add' }).click();
  await form(page).getByLabel('First Name *').fill(' ');
  await form(page).getByLabel('Last Name *').fill('Lee');
  const save = form(page).getByRole('button', { name: 'Save' });
  await expect(save).toBeDisabled();
  await form(page).getByLabel('First Name *').fill('Ann');
  await expect(save).toBeEnabled();
  const bib = form(page).getByLabel(/Bib Number/);
  for (const refused of ['100000000000000000000', '1000000000', '12.5', '0']) {
    await bib.fill(refused);
    await expect(form(page).getByText('Bib out of range')).toBeVisible();
    await expect(save).toBeDisabled();
  }
  await bib.fill('999999999');
  await expect(form(page).getByText('Bib out of range')).toHaveCount(0);
  await save.click();
  await expect(toast(page, 'Athlete added')).toBeVisible();
  expect(await select(vexo, 'SELECT bib_number FROM athletes')).toEqual([{ bib_number: 999_999_999 }]);
});
