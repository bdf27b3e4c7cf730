import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addAthlete, addRace, addTeam, athleteSummary, newMeeting, openSetup, select, teamEntry, toast } from './setup-data';

const fixture = (name: string) => fileURLToPath(new URL(`../../fixtures/import/${name}`, import.meta.url));
const wizard = (page: Page) => page.getByRole('dialog');

async function chooseFile(page: Page, name: string): Promise<void> {
  const chooser = page.waitForEvent('filechooser');
  await wizard(page)
    .getByRole('button', { name: /Click to browse for a CSV file/ })
    .click();
  await (await chooser).setFiles(fixture(name));
}

for (const name of ['athletes-bom.csv', 'athletes.tsv', 'athletes-crlf.csv', 'athletes-utf16.txt']) {
  test(`imports the LibreOffice export ${name} through the file chooser into teams and races`, async ({ page, vexo }) => {
    const meetingId = await newMeeting(page, vexo);
    await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
    await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
    await addRace(vexo, meetingId, 'Boys U13', { gender: 'M', ages: 'U13', sequence: 2 });
    await addRace(vexo, meetingId, 'Boys U15-U17', { gender: 'M', ages: 'U15, U17', sequence: 3 });
    await openSetup(page, vexo, meetingId);

    await page.getByRole('button', { name: '📥 Import' }).click();
    await expect(wizard(page)).toHaveAccessibleName('Import Athletes');
    await chooseFile(page, name);

    await expect(wizard(page)).toHaveAccessibleName('Map Columns');
    await expect(wizard(page)).toContainText(`${name} — 5 rows detected. Match your columns to our fields.`);
    const sample = (field: string) =>
      wizard(page)
        .getByRole('row', { name: new RegExp(`^${field}`) })
        .getByRole('cell')
        .nth(2);
    await expect(sample('First Name')).toHaveText('Thandiwe');
    await expect(sample('Last Name')).toHaveText('Mokoena');
    await expect(sample('Gender')).toHaveText('Female');
    await expect(sample('Team')).toHaveText('Hillcrest Harriers');
    await expect(sample('Age Category')).toHaveText('');
    await wizard(page).getByRole('button', { name: 'Next →' }).click();

    await expect(wizard(page)).toHaveAccessibleName('Preview Import');
    await expect(wizard(page).getByRole('navigation', { name: 'Import steps' })).toHaveText('1. Map columns›2. Preview');
    await expect(wizard(page).getByRole('note')).toHaveText('Teams to be created: Riverside AC', { useInnerText: true });
    const previewRows = wizard(page).getByRole('row');
    await expect(previewRows.nth(2).getByRole('cell')).toHaveText(['2', 'John', 'Smith, Jr.', '102', 'U15', 'Hillcrest Harriers', '✓']);
    await expect(previewRows.nth(3).getByRole('cell')).toHaveText(['3', 'Thabo TJ', 'Dlamini', '103', 'U13', '★ Riverside AC', '✓']);
    await wizard(page).getByRole('button', { name: 'Import 5 Athletes' }).click();

    await expect(wizard(page)).toHaveAccessibleName('Import Complete');
    await expect(wizard(page)).toContainText('5 athletes imported');
    await expect(toast(page, 'Imported 5 athletes')).toBeVisible();
    await wizard(page).getByRole('button', { name: 'Done' }).click();
    await expect(wizard(page)).toHaveCount(0);

    const table = page.getByRole('region', { name: 'Athletes' });
    await expect(table.getByRole('row')).toHaveText([/Name/, /Mokoena, Thandiwe/, /Smith, Jr\., John/, /van der Merwe, Pieter/]);
    await expect(table.getByRole('combobox', { name: 'Race of Thandiwe Mokoena' })).toHaveValue(/\d+/);
    await expect(table.getByRole('combobox', { name: 'Race of Thandiwe Mokoena' }).locator('option:checked')).toHaveText('Girls U13');
    await teamEntry(page, 'Riverside AC').click();
    await expect(table.getByRole('row')).toHaveText([/Name/, /Dlamini, Thabo TJ/, /Ngcobo, Zoë/]);

    expect(await athleteSummary(vexo, meetingId)).toEqual([
      'Thandiwe Mokoena → HHR [Girls U13]',
      'John Smith, Jr. → HHR [Boys U15-U17]',
      'Thabo TJ Dlamini → RIVERS [Boys U13]',
      'Zoë Ngcobo → RIVERS []',
      'Pieter van der Merwe → HHR [Boys U15-U17]',
    ]);
    const stored = await select(vexo, 'SELECT dob, gender, age_category, bib_number FROM athletes WHERE meeting_id = ? ORDER BY id', [meetingId]);
    expect(stored).toEqual([
      { dob: '2012-05-10', gender: 'F', age_category: 'U13', bib_number: 101 },
      { dob: '2011-11-02', gender: 'M', age_category: 'U15', bib_number: 102 },
      { dob: '2013-01-20', gender: 'M', age_category: 'U13', bib_number: 103 },
      { dob: null, gender: 'X', age_category: null, bib_number: 104 },
      { dob: '2010-03-15', gender: 'M', age_category: 'U17', bib_number: 105 },
    ]);
    await expect(page.getByRole('complementary')).toContainText('5 athletes');
  });
}

test('pasted rows go to a new team whose code follows its name, with the duplicate and error boxes', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addRace(vexo, meetingId, 'Open', { sequence: 1 });
  await openSetup(page, vexo, meetingId);
  await page
    .getByRole('complementary')
    .getByRole('button', { name: /Import/ })
    .click();
  await expect(page.getByRole('heading', { name: '📥 Import Athletes' })).toBeVisible();

  await wizard(page).getByRole('tab', { name: '📋 Paste' }).click();
  const pasted = [
    'First Name\tLast Name\tDOB\tGender',
    'Ann\tLee\t2012-05-10\tF',
    'ann\tLEE\t2012-05-10\tF',
    'Bo\tNg\t\tM',
    'Cy\t\t\tM',
    'ANN\tlee\t\t',
    '\tOh\t\t',
  ].join('\n');
  await wizard(page).getByRole('textbox', { name: 'Pasted rows' }).fill(pasted);
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(wizard(page)).toContainText('6 rows detected. Match your columns to our fields.');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();

  await expect(wizard(page)).toHaveAccessibleName('Assign Team');
  await expect(wizard(page).getByRole('navigation', { name: 'Import steps' })).toHaveText('1. Map columns›2. Assign team›3. Preview');
  await expect(wizard(page)).toContainText('No team column was mapped. Choose which team to assign all 6 athletes to.');
  await wizard(page).getByRole('button', { name: 'Preview →' }).click();
  await expect(toast(page, 'Please select a team')).toBeVisible();
  await wizard(page).getByRole('button', { name: 'Create new team' }).click();
  await wizard(page).getByLabel('Team Name *').pressSequentially('West ville Wolves');
  await expect(wizard(page).getByLabel('Short Code *')).toHaveValue('WESTVI');
  await wizard(page).getByLabel('Short Code *').fill('wwv');
  await wizard(page).getByLabel('Team Name *').fill('Westville Wolves');
  await expect(wizard(page).getByLabel('Short Code *')).toHaveValue('wwv');
  await wizard(page).getByRole('button', { name: 'Preview →' }).click();

  await expect(wizard(page).getByText('Ready', { exact: true }).locator('..')).toHaveText('2Ready');
  await expect(wizard(page).getByText('Skipped', { exact: true }).locator('..')).toHaveText('4Skipped');
  await expect(wizard(page).getByText('Duplicates', { exact: true }).locator('..')).toHaveText('2Duplicates');
  await expect(wizard(page).getByText('New teams', { exact: true }).locator('..')).toHaveText('0New teams');
  await expect(wizard(page).getByRole('note')).toHaveText(
    '⚠ 2 duplicate names found in the file — only the first occurrence of each will be imported.',
  );
  await expect(wizard(page).getByRole('alert')).toHaveText(['Row 4: Missing last nameRow 6: Missing first name']);
  await expect(wizard(page).getByTitle('Duplicate — will be skipped')).toHaveCount(2);
  await expect(wizard(page).getByRole('row').nth(1).getByRole('cell')).toHaveText(['1', 'Ann', 'Lee', '', 'U13', '★ Westville Wolves', '✓']);

  await wizard(page).getByRole('button', { name: 'Import 2 Athletes' }).click();
  await expect(wizard(page)).toContainText('2 athletes imported');
  await expect(wizard(page)).toContainText('4 rows skipped (duplicates or errors)');
  await expect(toast(page, 'Imported 2 athletes')).toBeVisible();
  await expect(toast(page, '4 skipped')).toBeVisible();
  await expect(page.getByRole('complementary')).toContainText('2 athletes');

  await wizard(page).getByRole('button', { name: 'Done' }).click();
  await expect(page.getByRole('region', { name: 'Athletes' })).toBeVisible();
  await teamEntry(page, 'Westville Wolves').click();
  await expect(page.getByRole('region', { name: 'Athletes' }).getByRole('row')).toHaveText([/Name/, /Lee, Ann/, /Ng, Bo/]);
  // One race without filters fits everyone: both are entered.
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Ann Lee → WWV [Open]', 'Bo Ng → WWV [Open]']);
});

test('the wizard refuses what it cannot use and clears itself going back', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await openSetup(page, vexo, meetingId);
  await page.getByRole('button', { name: '📥 Import' }).click();
  await wizard(page).getByRole('tab', { name: '📋 Paste' }).click();
  const box = wizard(page).getByRole('textbox', { name: 'Pasted rows' });

  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(toast(page, 'Nothing pasted yet')).toBeVisible();
  await box.fill('First Name\tLast Name\n');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(toast(page, 'Could not parse — include a header row')).toBeVisible();
  await expect(wizard(page)).toHaveAccessibleName('Import Athletes');

  await box.fill('Forename,Club\nAnn,HHR');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(toast(page, 'Map at least First Name and Last Name')).toBeVisible();
  await expect(wizard(page)).toHaveAccessibleName('Map Columns');

  await wizard(page).getByRole('button', { name: '← Back' }).click();
  await expect(wizard(page)).toHaveAccessibleName('Import Athletes');
  await expect(wizard(page).getByRole('tab', { name: '📋 Paste' })).toHaveAttribute('aria-selected', 'true');
  await expect(box).toHaveValue('');

  // A file without data rows is refused the same way.
  await wizard(page).getByRole('tab', { name: '📂 File' }).click();
  const chooser = page.waitForEvent('filechooser');
  await wizard(page).getByRole('button', { name: 'Browse…' }).click();
  await (await chooser).setFiles({ name: 'header-only.csv', mimeType: 'text/csv', buffer: Buffer.from('First,Last\r\n\r\n') });
  await expect(toast(page, 'Could not parse file — check it has a header row')).toBeVisible();
  await expect(wizard(page)).toHaveAccessibleName('Import Athletes');
});

test('the manual tab adds an athlete without entering it into a race', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addAthlete(vexo, meetingId, 'Old', 'Hand', { bib: 41 });
  await addRace(vexo, meetingId, 'Open');
  await openSetup(page, vexo, meetingId);
  await page.getByRole('button', { name: '📥 Import' }).click();
  await wizard(page).getByRole('tab', { name: '✏️ Manual' }).click();
  await expect(wizard(page)).toHaveAccessibleName('Add Athlete');
  await expect(wizard(page).getByLabel('Team *')).toHaveValue(/\d+/);

  await wizard(page).getByLabel('First Name *').fill('Ann');
  await wizard(page).getByRole('button', { name: 'Add Athlete' }).click();
  await expect(toast(page, 'First and last name required')).toBeVisible();
  await wizard(page).getByLabel('Last Name *').fill('Lee');
  await wizard(page).getByLabel('Date of Birth').fill('2012-05-10');
  await expect(wizard(page).getByLabel('Age Category')).toHaveValue('U13');
  await wizard(page).getByRole('button', { name: 'Add Athlete' }).click();

  await expect(toast(page, 'Ann Lee added')).toBeVisible();
  await expect(wizard(page).getByLabel('First Name *')).toHaveValue('');
  await expect(wizard(page).getByLabel('Gender')).toHaveValue('M');
  await expect(wizard(page).getByLabel('Team *')).toHaveValue(/\d+/);
  expect(await athleteSummary(vexo, meetingId)).toEqual(['Old Hand → - []', 'Ann Lee → HHR []']);
  expect(await select(vexo, "SELECT bib_number, age_category FROM athletes WHERE first_name = 'Ann'")).toEqual([
    { bib_number: 42, age_category: 'U13' },
  ]);
});

test("a spreadsheet's multi-line cells, stray quotes, scripts, emoji teams and long bibs import in their columns", async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hillcrest Harriers', 'HHR');
  await addTeam(vexo, meetingId, 'Riverside AC', 'RAC');
  await openSetup(page, vexo, meetingId);
  await page.getByRole('button', { name: '📥 Import' }).click();
  await chooseFile(page, 'awkward.csv');
  await expect(wizard(page)).toContainText('awkward.csv — 5 rows detected.');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();

  await expect(wizard(page).getByText('Ready', { exact: true }).locator('..')).toHaveText('4Ready');
  await expect(wizard(page).getByRole('alert')).toHaveText('Row 5: Bib out of range');
  await expect(wizard(page).getByRole('note')).toHaveText('Teams to be created: Abcde🦁 Lions');
  await wizard(page).getByRole('button', { name: 'Import 4 Athletes' }).click();
  await expect(wizard(page)).toContainText('4 athletes imported');
  await expect(wizard(page)).toContainText('1 rows skipped (duplicates or errors)');

  expect(
    await select(
      vexo,
      'SELECT a.first_name, a.last_name, t.short_code, a.bib_number FROM athletes a JOIN teams t ON t.id = a.team_id WHERE a.meeting_id = ? ORDER BY a.id',
      [meetingId],
    ),
  ).toEqual([
    { first_name: 'BadQuote', last_name: 'Lee', short_code: 'RAC', bib_number: 201 },
    { first_name: 'Mary Jane', last_name: "O'Brien", short_code: 'HHR', bib_number: 202 },
    { first_name: 'Małgorzata', last_name: 'Παπαδόπουλος', short_code: 'ABCDE🦁', bib_number: 203 },
    { first_name: 'Анна', last_name: 'Иванова', short_code: 'ABCDE🦁', bib_number: 204 },
  ]);

  // The same file again: every athlete is in the meeting now, and the preview says so before anything is stored.
  await wizard(page).getByRole('button', { name: 'Import More' }).click();
  await chooseFile(page, 'awkward.tsv');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(wizard(page).getByText('Ready', { exact: true }).locator('..')).toHaveText('0Ready');
  await expect(wizard(page).getByRole('note').first()).toHaveText(
    '4 athletes are already in the meeting (same name, team and date of birth) — they will be skipped.',
  );
  await expect(wizard(page).getByRole('alert')).toHaveText('Row 5: Bib out of range');
  await expect(wizard(page).getByRole('row').filter({ hasText: 'In meeting' })).toHaveCount(4);
  await expect(wizard(page).getByRole('button', { name: 'Import 0 Athletes' })).toBeDisabled();
});

test('a Windows-1252 file is previewed with a warning about the characters it lost', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await page
    .getByRole('complementary')
    .getByRole('button', { name: /Import/ })
    .click();
  await chooseFile(page, 'athletes-1252.csv');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(wizard(page).getByRole('note').first()).toHaveText('⚠ 1 characters could not be read: save the file as UTF-8 CSV');
  await expect(wizard(page).getByRole('row').nth(4).getByRole('cell').nth(1)).toHaveText('Zo\uFFFD');
});

test('a first line without a known column name is pointed out on the mapping step', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await page
    .getByRole('complementary')
    .getByRole('button', { name: /Import/ })
    .click();
  await wizard(page).getByRole('tab', { name: '📋 Paste' }).click();
  const box = wizard(page).getByRole('textbox', { name: 'Pasted rows' });
  const note = wizard(page).getByRole('note');

  // A spreadsheet's empty first row: the line is kept as the header, and the note says it names nothing.
  await box.fill(',,\nAnn,Lee,Hawks\nBo,Ng,Owls');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(wizard(page)).toContainText('2 rows detected.');
  await expect(note).toContainText('No column of the first line has a name we know');

  await wizard(page).getByRole('button', { name: '← Back' }).click();
  await wizard(page).getByRole('tab', { name: '📋 Paste' }).click();
  await box.fill('First\tLast\nBad"Quote\tLee\nBo\tNg');
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await expect(wizard(page)).toContainText('2 rows detected.');
  await expect(note).toHaveCount(0);
});

test('a preview of 1,500 rows draws the rows near its window and the rest as they are scrolled to', async ({ page, vexo }) => {
  const meetingId = await newMeeting(page, vexo);
  await openSetup(page, vexo, meetingId);
  await page
    .getByRole('complementary')
    .getByRole('button', { name: /Import/ })
    .click();
  await wizard(page).getByRole('tab', { name: '📋 Paste' }).click();
  const rows = Array.from({ length: 1500 }, (_, i) => `Runner${i}\tSurname${i}\tSchool ${i % 40}`);
  await wizard(page)
    .getByRole('textbox', { name: 'Pasted rows' })
    .fill(['First Name\tLast Name\tSchool', ...rows].join('\n'));
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await wizard(page).getByRole('button', { name: 'Next →' }).click();

  await expect(wizard(page).getByText('Ready', { exact: true }).locator('..')).toHaveText('1500Ready');
  const table = wizard(page).getByRole('table', { name: 'Rows to import' });
  await expect(table).toHaveAttribute('aria-rowcount', '1501');
  await expect(table.getByRole('row').nth(1).getByRole('cell')).toHaveText(['1', 'Runner0', 'Surname0', '', '', '★ School 0', '✓']);
  expect(await table.getByRole('row').count()).toBeLessThan(300);
  await expect(table.getByText('Runner1499', { exact: true })).toHaveCount(0);

  await table.evaluate((node) => {
    const scroller = node.parentElement!;
    scroller.scrollTop = scroller.scrollHeight;
  });
  const last = table.getByRole('row').filter({ hasText: 'Runner1499' });
  await expect(last.getByRole('cell')).toHaveText(['1500', 'Runner1499', 'Surname1499', '', '', '★ School 19', '✓']);
  await expect(last).toHaveAttribute('aria-rowindex', '1501');
});
