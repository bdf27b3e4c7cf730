import { readFile } from 'node:fs/promises';
import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { ATHLETES, insertFinishes, seedRaceDay, sql, type Athlete, type RaceDay } from './race-day-data';

async function setResultsSettings(vexo: VexoServer, day: RaceDay, points: 'low' | 'high', scorers: number): Promise<void> {
  await sql(vexo, 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [`meeting.${day.meetingId}.points_system`, JSON.stringify(points)]);
  await sql(vexo, 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [`meeting.${day.meetingId}.team_scorers`, JSON.stringify(scorers)]);
}

async function openResults(page: Page, vexo: VexoServer, day: RaceDay): Promise<void> {
  await page.goto(vexo.urlFor(`/meeting/${day.meetingId}/results/${day.raceId}`));
  await expect(page.getByRole('heading', { level: 1 })).toHaveText(/U13 Girls/);
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
// The rows after the header's: a column without a heading has a plain cell in the header row.
const bodyRows = (page: Page) => page.getByRole('tabpanel').getByRole('rowgroup').last().getByRole('row');
const rowTexts = (page: Page) => bodyRows(page).evaluateAll((rows) => rows.map((row) => (row as HTMLElement).innerText.replace(/\s+/g, ' ').trim()));

const ZULU = { bib: 51, first: 'Ayanda', last: 'Zulu', team: 'RVR', cat: 'U13', gender: 'F' };

test('the three tabs show finishers with medals, the status rows, the standings and each team', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo, [...ATHLETES, ZULU]);
  await setResultsSettings(vexo, day, 'low', 2);
  await insertFinishes(vexo, day, [
    [1, 123, '10:01'],
    [2, 7, '10:15'],
    [3, null, '10:20'],
    [4, 45],
    [5, 12, null, 'dnf'],
    [6, 88, '11:00'],
    [7, 300, null, 'dns'],
    [8, 51, '11:30'],
  ]);
  await openResults(page, vexo, day);

  await expect(page.getByText('3km • 2025-04-12 • Oak Park')).toBeVisible();
  await expect(tab(page, '🏅 Results')).toHaveAttribute('aria-selected', 'true');
  await expect(tab(page, '🏅 Results')).toHaveText(/Results\s*6$/);
  await expect(tab(page, '👥 Teams')).toHaveText(/Teams\s*3$/);

  expect(await rowTexts(page)).toEqual([
    '🥇 123 Mokoena, Thandi RVR U13 10:01',
    '🥈 7 Smith, Anna HLC U13 10:15',
    '🥉 — — unassigned — — — 10:20',
    '4 45 Dlamini, Lerato RVR U13 —',
    '6 88 Botha, Zoe — U13 11:00',
    '8 51 Zulu, Ayanda RVR U13 11:30',
    'DID NOT FINISH / START / QUALIFY',
    'DNF 12 Naidoo, Mia HLC U13 —',
    'DNS 300 Khumalo, Sipho RVR U15 —',
  ]);

  await tab(page, '👥 Teams').click();
  await expect(page.getByText('Low score wins • Top 2 scorers count')).toBeVisible();
  // Finishers: places 1, 2, 3, 4, 6, 8. RVR 1 + 4 (8 does not score), UNK 3 + 6, HLC only 2.
  expect(await rowTexts(page)).toEqual(['1 RVR Riverside Runners 5 1 4 · 8', '2 UNK UNK 9 3 6', '— HLC Hillcrest AC INCOMPLETE (1/2) 2 2']);

  await tab(page, '📋 By Team').click();
  const cards = page.getByRole('tabpanel').getByRole('article');
  await expect(cards).toHaveCount(3);
  await expect(cards.first()).toContainText('HLC');
  const rvr = page.getByRole('article', { name: 'RVR' });
  await expect(rvr).toContainText('3 finishers');
  await expect(rvr.getByRole('listitem')).toHaveText([
    /🥇\s*Mokoena, Thandi\s*U13\s*10:01\s*✓/,
    /4\s*Dlamini, Lerato\s*U13\s*—\s*✓/,
    /^8\s*Zulu, Ayanda\s*U13\s*11:30\s*$/,
  ]);
  await expect(rvr.getByText('1 non-scoring athlete (dimmed)')).toBeVisible();
  await expect(page.getByRole('article', { name: 'UNK' }).getByText(/non-scoring/)).toHaveCount(0);
});

test('a race without places shows the empty states and leads to capture', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await openResults(page, vexo, day);
  await expect(page.getByRole('heading', { name: 'No results yet' })).toBeVisible();
  await expect(page.getByText('Use the Capture screen to record finishing positions.')).toBeVisible();
  await tab(page, '👥 Teams').click();
  await expect(page.getByText('No team data — athletes need team assignments and finishing positions.')).toBeVisible();
  await tab(page, '📋 By Team').click();
  await expect(page.getByText('No results to display.')).toBeVisible();
  await tab(page, '🏅 Results').click();
  await page.getByRole('button', { name: '🔍 Open Capture' }).click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${day.meetingId}/capture/${day.raceId}$`));
});

test('a race whose places all carry a flag lists only the status rows', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, [
    [1, 123, null, 'dsq'],
    [2, 7, null, 'dnf'],
  ]);
  await openResults(page, vexo, day);
  await expect(tab(page, '🏅 Results')).toHaveText(/Results\s*0$/);
  expect(await rowTexts(page)).toEqual(['DID NOT FINISH / START / QUALIFY', 'DNF 7 Smith, Anna HLC U13 —', 'DSQ 123 Mokoena, Thandi RVR U13 —']);
});

test('the text export downloads the results file byte for byte under the race name', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await sql(vexo, "UPDATE races SET name = 'U13 Girls  3 km' WHERE id = ?", [day.raceId]);
  await setResultsSettings(vexo, day, 'high', 2);
  await insertFinishes(vexo, day, [
    [1, 123, '10:01'],
    [2, 7, '10:15'],
    [3, null],
    [4, 45],
    [5, 12, null, 'dns'],
  ]);
  await openResults(page, vexo, day);

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: '📄 TXT' }).click()]);
  expect(download.suggestedFilename()).toBe('U13_Girls_3_km_results.txt');
  const bytes = await readFile(await download.path());
  const expected = [
    'RESULTS: U13 Girls  3 km',
    'Spring XC | 2025-04-12 | Oak Park | 3km',
    '='.repeat(60),
    'POS  BIB  ATHLETE                      TEAM  CAT   TIME',
    '-'.repeat(60),
    '  1  [G]  123  Mokoena, Thandi               RVR   U13   10:01',
    '  2  [S]    7  Smith, Anna                   HLC   U13   10:15',
    '  3  [B]       ,                                         ',
    '  4        45  Dlamini, Lerato               RVR   U13   ',
    'DNS: 12 Naidoo',
    '',
    'TEAM STANDINGS (top 2 scorers · high score wins)',
    '-'.repeat(50),
    // Four finishers under "high": places 1 to 4 earn 4, 3, 2 and 1 points.
    ' 1.  RVR     Riverside Runners         5 pts  (1, 4)',
    ' 2.  HLC     Hillcrest AC              3 pts  (2)',
    ' 3.  UNK     UNK                       2 pts  (3)',
  ].join('\n');
  expect(bytes.equals(Buffer.from(expected, 'utf8'))).toBe(true);
  expect(bytes.toString('utf8')).toBe(expected);
  // The screen itself says nothing about the download.
  await expect(page.getByRole('status')).toHaveCount(0);
});

test('the start list and the full report go to the print frame as complete documents', async ({ readyPage: page, vexo }, testInfo) => {
  const day = await seedRaceDay(vexo);
  await sql(vexo, "UPDATE teams SET name = 'Riverside <Runners> & Co' WHERE short_code = 'RVR'");
  await setResultsSettings(vexo, day, 'low', 2);
  await insertFinishes(vexo, day, [
    [1, 45, '10:01'],
    [2, null],
    [3, 7, '10:40'],
    [4, 123, '10:50'],
    [5, 12, null, 'dnf'],
  ]);
  await openResults(page, vexo, day);
  const frame = page.locator('body > iframe');
  const frameDocument = () =>
    frame.last().evaluate((element) => {
      const doc = (element as HTMLIFrameElement).contentDocument;
      return doc && doc.readyState === 'complete' ? doc.documentElement.outerHTML : null;
    });

  await page.getByRole('button', { name: '🖨 Start List' }).click();
  await expect.poll(frameDocument).toContain('<title>Start List — U13 Girls</title>');
  const startList = (await frameDocument())!;
  // Every place by bib, the place without an athlete last.
  const bibs = [...startList.matchAll(/<tr><td>([^<]*)<\/td><td><b>/g)].map((match) => match[1]);
  expect(bibs).toEqual(['7', '12', '45', '123', '—']);
  expect(startList).toContain('Start: 09:30');

  await page.getByRole('button', { name: '🖨 Full Report' }).click();
  await expect(frame).toHaveCount(2);
  await expect.poll(frameDocument).toContain('<h2>Results by Team</h2>');
  const report = (await frameDocument())!;
  expect(report).toContain('<title>U13 Girls — Results</title>');
  expect(report).toContain('Riverside &lt;Runners&gt; &amp; Co');
  expect(report).not.toContain('<Runners>');
  expect(report).toContain('(DNF)');
  // Nothing is reported on this screen when a print does not go through.
  await expect(page.getByRole('status')).toHaveCount(0);

  // Printed by Chromium, the documents lay out on A4 pages.
  for (const [name, html] of [
    ['start-list', startList],
    ['full-report', report],
  ]) {
    const printed = await page.context().newPage();
    await printed.setContent(html);
    const pdf = await printed.pdf({ format: 'A4' });
    await printed.close();
    expect(pdf.subarray(0, 5).toString()).toBe('%PDF-');
    await testInfo.attach(`${name}.pdf`, { body: pdf, contentType: 'application/pdf' });
  }
});

test('choosing another race in the race picker shows that race', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, [[1, 123, '10:01']]);
  await page.goto(vexo.urlFor(`/meeting/${day.meetingId}`));
  const sidebar = page.getByRole('complementary');
  await sidebar.getByRole('button', { name: /^Results/ }).click();
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('U15 Boys');
  await expect(page.getByRole('heading', { name: 'No results yet' })).toBeVisible();
  await tab(page, '👥 Teams').click();

  await sidebar.getByRole('button', { name: 'Pick race' }).last().click();
  await page
    .getByRole('region', { name: 'Select Race' })
    .getByRole('listitem')
    .filter({ hasText: 'U13 Girls' })
    .getByRole('button', { name: 'Results' })
    .click();
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('U13 Girls');
  await expect(tab(page, '🏅 Results')).toHaveAttribute('aria-selected', 'true');
  expect(await rowTexts(page)).toEqual(['🥇 123 Mokoena, Thandi RVR U13 10:01']);
});

test('a long race draws its rows near the window, one per finisher in place order, and the rows far down when scrolled to', async ({
  readyPage: page,
  vexo,
}) => {
  const day = await seedRaceDay(vexo, []);
  // 640 runners, bibs 1000…1639: places 1…639 go to the bibs in reverse, so the order shown must
  // come from the places, and the last runner is disqualified.
  await sql(
    vexo,
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 639)
      INSERT INTO athletes (meeting_id, team_id, first_name, last_name, age_category, bib_number)
      SELECT ?, (SELECT id FROM teams WHERE meeting_id = ? AND short_code = 'RVR'), 'First' || (i + 1), 'Last' || (i + 1), 'U13', 1000 + i FROM n`,
    [day.meetingId, day.meetingId],
  );
  await sql(
    vexo,
    `INSERT INTO finishes (race_id, place, athlete_id, dsq)
      SELECT ?, CASE bib_number WHEN 1639 THEN 640 ELSE 1639 - bib_number END, id, bib_number = 1639 FROM athletes WHERE meeting_id = ?`,
    [day.raceId, day.meetingId],
  );
  await openResults(page, vexo, day);
  await expect(tab(page, '🏅 Results')).toHaveText(/Results\s*639$/);

  const everyRow = [...Array.from({ length: 639 }, (_, i) => String(1638 - i)), 'Did Not Finish / Start / Qualify', '1639'];
  const drawnBibs = () => bodyRows(page).evaluateAll((rows) => rows.map((row) => row.querySelector('.chip')?.textContent ?? row.textContent?.trim()));
  await expect(bodyRows(page).first()).toHaveText(/🥇\s*1638\s*Last639, First639/);
  await expect(bodyRows(page).first()).toHaveAttribute('aria-rowindex', '2');
  const atTop = await drawnBibs();
  expect(atTop.length).toBeGreaterThanOrEqual(15);
  expect(atTop.length).toBeLessThan(200);
  expect(atTop).toEqual(everyRow.slice(0, atTop.length));

  await page.locator('.main-content').evaluate((scroller) => scroller.scrollTo(0, scroller.scrollHeight));
  const last = bodyRows(page).filter({ hasText: 'DSQ' });
  await expect(last).toBeInViewport();
  await expect(last).toHaveText(/DSQ\s*1639\s*Last640, First640\s*RVR\s*U13\s*—/);
  // Assistive technology is told the whole table and where each drawn row stands in it.
  await expect(page.getByRole('table', { name: 'Results' })).toHaveAttribute('aria-rowcount', '642');
  await expect(last).toHaveAttribute('aria-rowindex', '642');
  await expect(bodyRows(page).first()).toHaveAttribute('aria-rowindex', String(642 - (await bodyRows(page).count()) + 1));
  const atEnd = await drawnBibs();
  expect(atEnd.length).toBeLessThan(200);
  expect(atEnd).toEqual(everyRow.slice(-atEnd.length));
});

test('a stored team count below one scores with the default of five', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  await setResultsSettings(vexo, day, 'low', -1);
  await insertFinishes(vexo, day, [
    [1, 123],
    [2, 45],
  ]);
  await openResults(page, vexo, day);
  await tab(page, '👥 Teams').click();
  await expect(page.getByText('Low score wins • Top 5 scorers count')).toBeVisible();
  // With five to count, one team of two finishers is incomplete rather than ranked on no scorers.
  expect(await rowTexts(page)).toEqual(['— RVR Riverside Runners INCOMPLETE (2/5) 3 1 2']);
});
