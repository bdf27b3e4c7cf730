import { test, expect } from '../fixtures';
import { capturePrints, printedDocuments } from './printed';
import { insertAthlete, insertMeeting, insertRace, openInApp, sql } from './print-data';

const rowTexts = (page: import('@playwright/test').Page) =>
  page.locator('tbody tr').evaluateAll((rows) => rows.map((row) => [...row.children].map((cell) => (cell as HTMLElement).innerText.trim())));

test('the programme page lists the races in running order and opens the meeting in the sidebar', async ({ readyPage: page, vexo }) => {
  const id = await insertMeeting(vexo, { name: 'Spring XC', date: '2025-03-15', venue: 'Riverside Fields' });
  await insertRace(vexo, id, { name: 'Late', start_time: '09:30', sequence_order: 3, distance_km: 5 });
  await insertRace(vexo, id, { name: 'Untimed', start_time: null, sequence_order: 1, distance_km: 3 });
  await insertRace(vexo, id, {
    name: 'Girls U11/U13',
    start_time: '08:15',
    sequence_order: 4,
    distance_km: 2.5,
    gender_filter: 'F',
    age_filter: 'U11,U13',
  });
  await insertRace(vexo, id, { name: 'Early', start_time: '09:30', sequence_order: 2, distance_km: 4 });
  await insertRace(vexo, id, { name: 'Boys open', start_time: '11:00', sequence_order: null, distance_km: 6, gender_filter: 'M' });
  await insertRace(vexo, id, { name: 'Seniors', start_time: '12:00:00', sequence_order: null, distance_km: 8, age_filter: 'Senior' });
  for (let i = 0; i < 40; i++) await insertAthlete(vexo, id, { first: `A${i}`, last: 'Runner' });

  await page.goto(vexo.urlFor(`/meeting/${id}/program`));
  await expect(page.getByRole('heading', { name: 'Spring XC' })).toBeVisible();
  await expect(page.getByText('📅 15/03/2025 · 📍 Riverside Fields')).toBeVisible();
  await expect(page.getByText('Programme of the Day')).toBeVisible();
  expect(await rowTexts(page)).toEqual([
    ['4', '08:15', '2.5 KM', 'Girls U11/U13', 'Female · U11,U13', '0'],
    ['2', '09:30', '4 KM', 'Early', 'All categories', '0'],
    ['3', '09:30', '5 KM', 'Late', 'All categories', '0'],
    // Without a programme number a race shows its place in the running order.
    ['4', '11:00', '6 KM', 'Boys open', 'Male', '0'],
    ['5', '12:00', '8 KM', 'Seniors', 'Senior', '0'],
    ['1', '—', '3 KM', 'Untimed', 'All categories', '0'],
  ]);

  const sidebar = page.getByRole('complementary');
  await expect(sidebar.getByText('40 athletes')).toBeVisible();
  await expect(sidebar.getByText('6 races')).toBeVisible();
  await expect(sidebar.getByText('Spring XC')).toBeVisible();
});

test('"🖨 Print Programme" prints the page\'s own programme, names as typed', async ({ readyPage: page, vexo }) => {
  await capturePrints(page);
  const name = 'Tom & Jerry\'s <Cup> "Final"';
  const logo = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"/>').toString('base64');
  const id = await insertMeeting(vexo, { name, date: '2025-03-15', venue: 'Oak <Park>', logo });
  const raceId = await insertRace(vexo, id, {
    name: '<b>U13</b> & "girls"',
    start_time: '09:00',
    distance_km: 2.5,
    gender_filter: 'F',
    age_filter: 'U13',
  });
  const athleteId = await insertAthlete(vexo, id, { first: 'Ann', last: 'Lee' });
  await sql(vexo, 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, athleteId]);

  await page.goto(vexo.urlFor(`/meeting/${id}/program`));
  await expect(page.getByRole('heading', { name })).toBeVisible();
  await page.getByRole('button', { name: '🖨 Print Programme' }).click();

  await expect.poll(() => printedDocuments(page)).toHaveLength(1);
  const [html] = await printedDocuments(page);
  const printed = await page.evaluate((markup) => {
    const doc = new DOMParser().parseFromString(markup, 'text/html');
    return {
      title: doc.title,
      h1: doc.querySelector('h1')?.textContent,
      meta: doc.querySelector('.meta')?.textContent,
      headings: [...doc.querySelectorAll('th')].map((th) => th.textContent),
      cells: [...doc.querySelectorAll('tbody td')].map((td) => td.textContent),
      bold: doc.querySelectorAll('b').length,
      footer: doc.querySelector('.footer')?.textContent,
      logo: doc.querySelector('img[alt="logo"]')?.getAttribute('src'),
    };
  }, html);
  expect(printed).toEqual({
    title: `Programme — ${name}`,
    h1: name,
    meta: '📅 15/03/2025 \u00a0\u00a0 📍 Oak <Park>',
    headings: ['#', 'Start', 'Dist', 'Race', 'Categories', 'Entries'],
    cells: ['1', '09:00', '2.5 KM', '<b>U13</b> & "girls"', 'Female · U13', '1'],
    bold: 0,
    footer: expect.stringMatching(/^Printed: \d{4}\/\d{2}\/\d{2}, \d{2}:\d{2}:\d{2}$/),
    logo,
  });
});

test('a failed print call from the programme page says "Print failed: "', async ({ readyPage: page, vexo }) => {
  await capturePrints(page, { failPrints: true });
  const id = await insertMeeting(vexo);
  await insertRace(vexo, id, { name: 'Open' });
  await page.goto(vexo.urlFor(`/meeting/${id}/program`));
  await page.getByRole('button', { name: '🖨 Print Programme' }).click();
  await expect(page.getByText('Print failed: no printer attached')).toBeVisible();
});

test('without races the programme is an empty state and cannot be printed', async ({ readyPage: page, vexo }) => {
  const id = await insertMeeting(vexo);
  await page.goto(vexo.urlFor(`/meeting/${id}/program`));
  await expect(page.getByRole('heading', { name: 'No races yet' })).toBeVisible();
  await expect(page.getByText('Add races to the meeting to build the programme.')).toBeVisible();
  await expect(page.getByRole('button', { name: '🖨 Print Programme' })).toBeDisabled();
});

test('a meeting that does not exist is "Meeting not found."', async ({ readyPage: page, vexo }) => {
  await page.goto(vexo.urlFor('/meeting/999/program'));
  await expect(page.getByText('Meeting not found.')).toBeVisible();
  await expect(page.getByRole('button', { name: '🖨 Print Programme' })).toHaveCount(0);
});

test('when the races cannot be read the page says so and shows an empty programme', async ({ readyPage: page, vexo }) => {
  const id = await insertMeeting(vexo, { name: 'Broken XC' });
  // The race list counts entries; without their table it fails. Opened from inside the
  // interface, so no fresh start recreates the table.
  await sql(vexo, 'DROP TABLE race_entries');
  await openInApp(page, `/meeting/${id}/program`);
  await expect(page.getByText('Could not load meeting: no such table: race_entries')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Broken XC' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'No races yet' })).toBeVisible();
  // The sidebar is written only after both loads succeed.
  await expect(page.getByRole('complementary').getByText('Broken XC')).toHaveCount(0);
});
