import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { insertFinishes, seedRaceDay, select, sql, storedFinishes, toast, whenReady } from './race-day-data';
import { bibsInOrder, listRows, openCapture, row, scan, scanField } from './capture-page';

const BIB_PLACEHOLDER = '🔍 Scan or type bib number…';
const TIME_PLACEHOLDER = '⏱ Scan time barcode…';

test.describe('finish order', () => {
  test('bibs are recorded in order, read from their leading number, and refused with a warning otherwise', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await openCapture(page, vexo, day);

    await expect(page.getByRole('heading', { level: 1 })).toHaveText('U13 Girls');
    await expect(page.getByText('PENDING', { exact: true })).toHaveCSS('color', 'rgb(158, 158, 142)');
    await expect(page.getByText('3 km', { exact: true })).toBeVisible();
    await expect(page.getByText('🕐 09:30')).toBeVisible();
    await expect(page.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
    await expect(page.getByRole('button', { name: '↩ Undo' })).toBeDisabled();
    // The field takes the focus by itself once the race has loaded.
    await expect(scanField(page)).toBeFocused();
    await expect(page.getByText('● Ready — 0 finishers recorded')).toBeVisible();

    await scan(page, '000123');
    await expect(toast(page, '#1 — Mokoena Thandi')).toBeVisible();
    await expect(scanField(page)).toHaveValue('');
    await expect(row(page, 1)).toContainText('123');
    await expect(row(page, 1)).toContainText('Mokoena, Thandi');
    await expect(row(page, 1).getByRole('cell').nth(3)).toHaveText('RVR');
    await expect(row(page, 1).getByRole('cell').nth(4)).toHaveText('U13');
    await expect(row(page, 1).getByRole('cell').first()).toHaveCSS('color', 'rgb(252, 211, 77)');
    // A new place's time source is 'manual' before any time is entered.
    await expect(row(page, 1).getByTitle('Manual time')).toHaveText('✍');

    for (const [text, warning] of [
      ['abc', 'Invalid bib: abc'],
      ['999', 'Bib 999 not found'],
      ['-5', 'Bib -5 not found'],
      ['  000123 ', 'Thandi Mokoena already recorded'],
    ]) {
      await scan(page, text);
      await expect(toast(page, warning)).toBeVisible();
    }

    await scan(page, '12abc');
    await expect(toast(page, '#2 — Naidoo Mia')).toBeVisible();
    // Khumalo is entered in the other race of the meeting, and is recorded all the same.
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await scanField(page).fill('300');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await expect(toast(page, '#3 — Khumalo Sipho')).toBeVisible();
    await expect(scanField(page)).toBeFocused();
    await expect(page.getByText('● Ready — 3 finishers recorded')).toBeVisible();
    await expect(listRows(page)).toHaveCount(3);
    await expect(row(page, 2).getByRole('cell').first()).toHaveCSS('color', 'rgb(203, 213, 225)');
    await expect(row(page, 3).getByRole('cell').first()).toHaveCSS('color', 'rgb(251, 146, 60)');

    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 123],
      [2, 12],
      [3, 300],
    ]);
  });

  test('scans typed faster than they are stored keep their order, and a quick repeat is caught', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await openCapture(page, vexo, day);
    await expect(scanField(page)).toBeFocused();

    // One burst, as a scanner delivers it: no waiting between entries.
    await page.keyboard.type('45\n45\n7\n000123\n88\n7\n12\n');

    await expect(toast(page, '#5 — Naidoo Mia')).toBeVisible();
    await expect(toast(page, 'Lerato Dlamini already recorded')).toBeVisible();
    await expect(toast(page, 'Anna Smith already recorded')).toBeVisible();
    await expect(listRows(page)).toHaveCount(5);
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 45],
      [2, 7],
      [3, 123],
      [4, 88],
      [5, 12],
    ]);
    // The athlete without a team shows dashes in the team column.
    await expect(row(page, 4).getByRole('cell').nth(3)).toHaveText('—');
  });

  test('the status line follows the focus of the scan field', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123],
      [2, null],
    ]);
    await openCapture(page, vexo, day);
    await expect(page.getByText('● Ready — 2 finishers recorded')).toBeVisible();
    await page.getByRole('heading', { level: 1 }).click();
    await expect(page.getByText('⚠ Click the scan field to capture input')).toBeVisible();
    await expect(page.getByText('⚠ Click the scan field to capture input')).toHaveCSS('color', 'rgb(245, 166, 35)');
    await scanField(page).click();
    await expect(page.getByText('● Ready — 2 finishers recorded')).toHaveCSS('color', 'rgb(106, 173, 106)');
  });
});

test.describe('times', () => {
  test('time scans go to the earliest place without a time, with or without an athlete', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123, '10:01'],
      [2, null],
      [3, 7],
    ]);
    await openCapture(page, vexo, day);
    await expect(page.getByLabel('Time of place 1')).toHaveValue('10:01');

    await page.getByRole('button', { name: '⏱ Scan Times' }).click();
    await expect(page.getByPlaceholder(TIME_PLACEHOLDER)).toBeFocused();

    await scan(page, '1234');
    await expect(toast(page, 'Invalid time: 1234')).toBeVisible();
    await scan(page, 'T 12:34.5');
    await expect(toast(page, 'Time 12:345 → place #2')).toBeVisible();
    await expect(page.getByLabel('Time of place 2')).toHaveValue('12:345');
    await expect(row(page, 2).getByTitle('Scanned time')).toHaveText('📡');
    await scan(page, '13:10');
    await expect(toast(page, 'Time 13:10 → place #3')).toBeVisible();
    await scan(page, '14:00');
    await expect(toast(page, 'All places already have times')).toBeVisible();

    expect(await storedFinishes(vexo, day.raceId)).toEqual([
      { place: 1, bib: 123, finish_time: '10:01', time_source: 'manual' },
      { place: 2, bib: null, finish_time: '12:345', time_source: 'scan' },
      { place: 3, bib: 7, finish_time: '13:10', time_source: 'scan' },
    ]);

    // Back in finish order the field reads bibs again.
    await page.getByRole('button', { name: '🏁 Finish Order' }).click();
    await expect(page.getByPlaceholder(BIB_PLACEHOLDER)).toBeFocused();
    await scan(page, '45');
    await expect(toast(page, '#4 — Dlamini Lerato')).toBeVisible();
  });

  test('a race without places has no place for a time', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await openCapture(page, vexo, day);
    await page.getByRole('button', { name: '⏱ Scan Times' }).click();
    await scan(page, '12:00');
    await expect(toast(page, 'All places already have times')).toBeVisible();
  });

  test('typed times are stored as typed, by Enter or by ✓', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123, '10:01'],
      [2, 7],
    ]);
    await openCapture(page, vexo, day);

    await page.getByLabel('Time of place 1').fill(' 9:59 ');
    await page.getByLabel('Time of place 1').press('Enter');
    await expect(toast(page, 'Time saved for place #1')).toBeVisible();
    await page.getByLabel('Time of place 2').fill('about eleven');
    await row(page, 2).getByRole('button', { name: '✓' }).click();
    await expect(toast(page, 'Time saved for place #2')).toBeVisible();
    // An emptied field stores nothing.
    await page.getByLabel('Time of place 1').fill('   ');
    await page.getByLabel('Time of place 1').press('Enter');

    await expect(row(page, 2).getByTitle('Manual time')).toBeVisible();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([
      { place: 1, bib: 123, finish_time: '9:59', time_source: 'manual' },
      { place: 2, bib: 7, finish_time: 'about eleven', time_source: 'manual' },
    ]);
    await expect(toast(page, 'Time saved for place #1')).toHaveCount(1);
  });
});

test.describe('corrections', () => {
  test('undo asks first and removes only the last place after a yes', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123],
      [2, null],
    ]);
    await openCapture(page, vexo, day);
    const undo = page.getByRole('button', { name: '↩ Undo' });

    const questions: string[] = [];
    const answer = (yes: boolean) =>
      page.once('dialog', (dialog) => {
        questions.push(dialog.message());
        void (yes ? dialog.accept() : dialog.dismiss());
      });

    answer(false);
    await undo.click();
    await expect.poll(() => questions).toEqual(['Remove place #2 (unassigned)?']);
    await expect(listRows(page)).toHaveCount(2);
    // After a no the counter stands: the next finisher is third.
    await scan(page, '7');
    await expect(toast(page, '#3 — Smith Anna')).toBeVisible();

    answer(true);
    await undo.click();
    await expect(toast(page, 'Last entry removed')).toBeVisible();
    expect(questions[1]).toBe('Remove place #3 (Smith)?');
    await expect(listRows(page)).toHaveCount(2);
    await scan(page, '45');
    await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 123],
      [2, null],
      [3, 45],
    ]);
  });

  test('undo of a place whose athlete was deleted names it unassigned', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [[1, 88]]);
    await sql(vexo, 'DELETE FROM athletes WHERE id = ?', [day.ids.get(88)]);
    await openCapture(page, vexo, day);
    await expect(row(page, 1)).toContainText('— unassigned —');

    const question = new Promise<string>((resolve) =>
      page.once('dialog', (dialog) => {
        resolve(dialog.message());
        void dialog.accept();
      }),
    );
    await page.getByRole('button', { name: '↩ Undo' }).click();
    expect(await question).toBe('Remove place #1 (unassigned)?');
    await expect(page.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
    await expect(page.getByRole('button', { name: '↩ Undo' })).toBeDisabled();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([]);
  });

  test('a place without an athlete is assigned one through the dialog', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, null],
      [2, 7],
      [3, null],
    ]);
    await openCapture(page, vexo, day);
    const dialog = page.getByRole('dialog');
    const bibField = dialog.getByLabel('Bib Number');

    await expect(row(page, 1).getByRole('cell').nth(2)).toHaveText('— unassigned —');
    await expect(row(page, 1)).toHaveCSS('background-color', 'rgba(95, 60, 0, 0.15)');

    // ✕, Cancel and the backdrop close the dialog without a change.
    for (const close of [
      () => dialog.getByRole('button', { name: '✕' }).click(),
      () => dialog.getByRole('button', { name: 'Cancel' }).click(),
      () => page.mouse.click(5, 5),
    ]) {
      await row(page, 1).getByRole('button', { name: '＋ Assign' }).click();
      await expect(dialog.getByRole('heading')).toHaveText('Assign Athlete to Place #1');
      await expect(bibField).toBeFocused();
      await bibField.fill('123');
      await close();
      await expect(dialog).toHaveCount(0);
    }
    // A click inside the box keeps it open.
    await row(page, 1).getByRole('button', { name: '＋ Assign' }).click();
    await dialog.getByRole('heading').click();
    await expect(dialog).toBeVisible();

    await bibField.fill('999');
    await bibField.press('Enter');
    await expect(toast(page, 'Bib 999 not found')).toBeVisible();
    await expect(dialog).toBeVisible();

    await bibField.fill('123');
    await dialog.getByRole('button', { name: 'Assign' }).click();
    await expect(toast(page, 'Athlete assigned')).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await expect(row(page, 1)).toContainText('Mokoena, Thandi');

    // An athlete who already holds a place gets a second one: nothing checks that.
    await row(page, 3).getByRole('button', { name: '＋ Assign' }).click();
    await expect(bibField).toHaveValue('');
    await bibField.fill('7');
    await bibField.press('Enter');
    await expect(toast(page, 'Athlete assigned')).toHaveCount(2);
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 123],
      [2, 7],
      [3, 7],
    ]);
  });

  test('clear asks first, then removes every place and starts again at place 1', async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123, '10:00'],
      [2, 7],
      [3, 45],
    ]);
    await openCapture(page, vexo, day);
    const questions: string[] = [];

    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await page.getByRole('button', { name: '🗑 Clear' }).click();
    await expect.poll(() => questions).toHaveLength(1);
    await expect(listRows(page)).toHaveCount(3);
    expect(await storedFinishes(vexo, day.raceId)).toHaveLength(3);

    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole('button', { name: '🗑 Clear' }).click();
    await expect(toast(page, 'Race cleared')).toBeVisible();
    expect(questions).toEqual([
      'Clear ALL finish data for this race? This cannot be undone.',
      'Clear ALL finish data for this race? This cannot be undone.',
    ]);
    await expect(page.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([]);

    await scanField(page).click();
    await scan(page, '7');
    await expect(toast(page, '#1 — Smith Anna')).toBeVisible();
  });
});

test('the race moves from pending to active to finished, keeps taking finishers and leads to its results', async ({ page, vexo }) => {
  await whenReady(page, vexo);
  const day = await seedRaceDay(vexo);
  await openCapture(page, vexo, day);
  const panel = page.getByRole('region', { name: 'Scan' });
  await expect(panel).toHaveCSS('border-top-color', 'rgb(45, 74, 45)');

  await page.getByRole('button', { name: '▶ Start Race' }).click();
  await expect(toast(page, 'Race marked as active')).toBeVisible();
  await expect(page.getByText('ACTIVE', { exact: true })).toHaveCSS('color', 'rgb(255, 167, 38)');
  await expect(panel).toHaveCSS('border-top-color', 'rgb(78, 140, 78)');

  await page.getByRole('button', { name: '✓ Finish Race' }).click();
  await expect(toast(page, 'Race marked as finished')).toBeVisible();
  await expect(page.getByText('FINISHED', { exact: true })).toHaveCSS('color', 'rgb(106, 173, 106)');
  await expect(page.getByRole('button', { name: '✓ Finish Race' })).toHaveCount(0);

  await scanField(page).click();
  await scan(page, '123');
  await expect(toast(page, '#1 — Mokoena Thandi')).toBeVisible();

  // Only the status changed: every other field was written back as it was.
  expect(
    await select(vexo, 'SELECT name, distance_km, start_time, status, sequence_order, gender_filter FROM races WHERE id = ?', [day.raceId]),
  ).toEqual([{ name: 'U13 Girls', distance_km: 3, start_time: '09:30', status: 'finished', sequence_order: 1, gender_filter: null }]);

  await page.getByRole('button', { name: '📊 View Results' }).click();
  await expect(page).toHaveURL(new RegExp(`/meeting/${day.meetingId}/results/${day.raceId}$`));
  await expect(page.getByRole('tab', { name: /Results/ })).toBeVisible();
});

test('a failed addition gives its place back', async ({ page, vexo }) => {
  await whenReady(page, vexo);
  const day = await seedRaceDay(vexo);
  await sql(
    vexo,
    "CREATE TRIGGER no_smith BEFORE INSERT ON finishes WHEN new.athlete_id = (SELECT id FROM athletes WHERE last_name = 'Smith') BEGIN SELECT RAISE(ABORT, 'finish line closed'); END",
  );
  await openCapture(page, vexo, day);
  await scan(page, '7');
  await expect(toast(page, 'finish line closed')).toBeVisible();
  await expect(scanField(page)).toBeFocused();
  await scan(page, '45');
  await expect(toast(page, '#1 — Dlamini Lerato')).toBeVisible();
  expect(await bibsInOrder(vexo, day.raceId)).toEqual([[1, 45]]);
});

test('choosing another race in the race picker loads that race', async ({ page, vexo }) => {
  await whenReady(page, vexo);
  const day = await seedRaceDay(vexo);
  await insertFinishes(vexo, day, [
    [1, 123],
    [2, 7],
  ]);
  await sql(vexo, 'INSERT INTO finishes (race_id, place, athlete_id) VALUES (?, 1, ?)', [day.otherRaceId, day.ids.get(300)]);
  await page.goto(vexo.urlFor(`/meeting/${day.meetingId}`));
  const sidebar = page.getByRole('complementary');
  // The active race is the sidebar's default.
  await sidebar.getByRole('button', { name: /^Capture/ }).click();
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('U15 Boys');
  await expect(listRows(page)).toHaveCount(1);

  await sidebar.getByRole('button', { name: 'Pick race' }).first().click();
  await page.getByRole('region', { name: 'Select Race' }).getByRole('listitem').filter({ hasText: 'U13 Girls' }).getByRole('button', { name: 'Capture' }).click();
  await expect(page).toHaveURL(new RegExp(`/capture/${day.raceId}$`));
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('U13 Girls');
  await expect(listRows(page)).toHaveCount(2);
  await expect(scanField(page)).toBeFocused();
  await scan(page, '45');
  await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
  expect(await bibsInOrder(vexo, day.otherRaceId)).toEqual([[1, 300]]);
});

test('a race that does not exist, or belongs to another meeting, is not shown', async ({ page, vexo }) => {
  await whenReady(page, vexo);
  const day = await seedRaceDay(vexo);
  for (const path of [`/meeting/${day.meetingId}/capture/9999`, `/meeting/${day.meetingId + 1}/capture/${day.raceId}`]) {
    await page.goto(vexo.urlFor(path));
    await expect(page.getByRole('heading', { name: 'Race not found' })).toBeVisible();
  }
});
