import { test, expect } from '../fixtures';
import { listRows, openCapture, scanBurst, scanField } from './capture-page';
import { seedRaceDay, sql, storedFinishes } from './race-day-data';

const REFUSED = 'disk I/O error';
const RESTARTED = 'The display stopped unexpectedly and was restarted. Check the last entries.';

// The meeting file refuses new finishes, as a failing disk or host answers.
const refuseFinishes = (vexo: Parameters<typeof sql>[0]) =>
  sql(vexo, `CREATE TRIGGER refuse_finishes BEFORE INSERT ON finishes BEGIN SELECT RAISE(ABORT, '${REFUSED}'); END`);

test('scans not stored are listed again after the page is loaded anew, and stored from there', async ({ readyPage: page, vexo }) => {
  // Five loads of the page in one test.
  test.slow();
  const day = await seedRaceDay(vexo);
  await openCapture(page, vexo, day);
  await expect(scanField(page)).toBeFocused();
  await scanBurst(page, '000123');
  await expect(page.getByText('● Ready — 1 finishers recorded')).toBeVisible();

  await refuseFinishes(vexo);
  for (const label of ['000045', '000012', '000088']) await scanBurst(page, label);
  const notStored = page.getByRole('region', { name: 'Not stored' });
  await expect(notStored.getByRole('listitem')).toHaveCount(3);

  // What a crash of the display or a restart of the program leaves: a page that starts afresh.
  await openCapture(page, vexo, day);
  await expect(notStored.getByRole('listitem')).toHaveCount(3);
  const listed = await notStored.getByRole('listitem').allInnerTexts();
  expect(listed.map((text) => text.match(/Bib \d+/)?.[0])).toEqual(['Bib 000045', 'Bib 000012', 'Bib 000088']);
  expect(listed[0]).toContain(REFUSED);
  await expect(page.getByText('⚠ 3 scans not stored — 1 finishers recorded')).toBeVisible();

  // Kept for their race only: another race of the meeting lists none of them.
  await openCapture(page, vexo, day, day.otherRaceId);
  await expect(notStored).toHaveCount(0);

  await sql(vexo, 'DROP TRIGGER refuse_finishes');
  await openCapture(page, vexo, day);
  await notStored.getByRole('button', { name: 'Store all again' }).click();
  await expect(notStored).toHaveCount(0);
  await expect(listRows(page)).toHaveCount(4);
  expect((await storedFinishes(vexo, day.raceId)).map((row) => row.bib)).toEqual([123, 45, 12, 88]);

  // Stored: a page loaded anew lists nothing more.
  await openCapture(page, vexo, day);
  await expect(listRows(page)).toHaveCount(4);
  await expect(notStored).toHaveCount(0);
});

test('the page loaded after a crash of the display says so once, until dismissed; other loads say nothing', async ({ readyPage: page, vexo }) => {
  await expect(page.getByRole('alert').filter({ hasText: RESTARTED })).toHaveCount(0);

  // The desktop window sets this flag for the one load that follows a restart of its web process.
  const restarted = await page.context().newPage();
  await restarted.addInitScript(() => {
    (window as { __VEXO_DISPLAY_RESTARTED__?: boolean }).__VEXO_DISPLAY_RESTARTED__ = true;
  });
  await restarted.goto(vexo.urlFor('/settings'));
  const notice = restarted.getByRole('alert').filter({ hasText: RESTARTED });
  await expect(notice).toHaveCount(1);
  // It stays across screens until the crew has read it.
  await restarted
    .getByRole('link', { name: /Meetings/ })
    .first()
    .click();
  await expect(notice).toHaveCount(1);
  await notice.getByRole('button', { name: 'Dismiss' }).click();
  await expect(notice).toHaveCount(0);
});
