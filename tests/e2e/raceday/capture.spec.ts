import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { insertFinishes, seedRaceDay, select, sql, storedFinishes, toast } from './race-day-data';
import { answerBox, bibsInOrder, listRows, openCapture, recordToasts, row, scan, scanField, shownToasts } from './capture-page';
import { routeCalls } from '../support/page-calls';

const BIB_PLACEHOLDER = '🔍 Scan or type bib number…';
const TIME_PLACEHOLDER = '⏱ Scan time barcode…';

test.describe('finish order', () => {
  test('bibs are recorded in order, read from their leading number, and refused with a warning otherwise', async ({ readyPage: page, vexo }) => {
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
    // Khumalo is entered in the other race of the meeting: recorded all the same, with a warning,
    // and his row is marked.
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await scanField(page).fill('300');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await expect(toast(page, '#3 — Khumalo Sipho: entered in U15 Boys, not this race')).toBeVisible();
    await expect(row(page, 3).getByTitle('entered in U15 Boys, not this race')).toHaveText('⚠ U15 Boys');
    await expect(row(page, 2).getByTitle(/not this race/)).toHaveCount(0);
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

  test('scans typed faster than they are stored keep their order, and a quick repeat is caught', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await openCapture(page, vexo, day);
    await expect(scanField(page)).toBeFocused();
    await recordToasts(page);

    // One burst, as a scanner delivers it: no waiting between entries.
    await page.keyboard.type('45\n45\n7\n000123\n88\n7\n12\n');

    await expect(toast(page, '#5 — Naidoo Mia')).toBeVisible();
    expect(await shownToasts(page)).toEqual([
      '#1 — Dlamini Lerato',
      'Lerato Dlamini already recorded',
      '#2 — Smith Anna',
      '#3 — Mokoena Thandi',
      '#4 — Botha Zoe',
      'Anna Smith already recorded',
      '#5 — Naidoo Mia',
    ]);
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

  test('the status line follows the focus of the scan field', async ({ readyPage: page, vexo }) => {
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
  test('time scans go to the earliest place without a time, with or without an athlete', async ({ readyPage: page, vexo }) => {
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

  test('a race without places has no place for a time', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await openCapture(page, vexo, day);
    await page.getByRole('button', { name: '⏱ Scan Times' }).click();
    await scan(page, '12:00');
    await expect(toast(page, 'All places already have times')).toBeVisible();
  });

  test('typed times are stored by Enter or by ✓ when they have the form of a time, and refused beside the field otherwise', async ({
    readyPage: page,
    vexo,
  }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123, '10:01'],
      [2, 7],
    ]);
    await openCapture(page, vexo, day);
    await recordToasts(page);

    await page.getByLabel('Time of place 1').fill(' 9:59 ');
    await page.getByLabel('Time of place 1').press('Enter');
    await expect(toast(page, 'Time saved for place #1')).toBeVisible();
    const field = page.getByLabel('Time of place 2');
    for (const text of ['about eleven', '00004604000448', '12:75']) {
      await field.fill(text);
      await row(page, 2).getByRole('button', { name: '✓' }).click();
      await expect(row(page, 2).getByRole('alert')).toHaveText('Not a time: type h:mm:ss or m:ss');
      await expect(field).toHaveAttribute('aria-invalid', 'true');
    }
    await field.press('Enter');
    await expect(row(page, 2).getByRole('alert')).toBeVisible();
    // Typing again takes the refusal away; a time is stored.
    await field.fill('1:02:03.4');
    await expect(row(page, 2).getByRole('alert')).toHaveCount(0);
    await row(page, 2).getByRole('button', { name: '✓' }).click();
    await expect(toast(page, 'Time saved for place #2')).toBeVisible();
    // An emptied field stores nothing.
    await page.getByLabel('Time of place 1').fill('   ');
    await page.getByLabel('Time of place 1').press('Enter');

    await expect(row(page, 2).getByTitle('Manual time')).toBeVisible();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([
      { place: 1, bib: 123, finish_time: '9:59', time_source: 'manual' },
      { place: 2, bib: 7, finish_time: '1:02:03.4', time_source: 'manual' },
    ]);
    expect(await shownToasts(page)).toEqual(['Time saved for place #1', 'Time saved for place #2']);
  });
});

test.describe('corrections', () => {
  test('undo asks first and removes only the last place after a yes', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123],
      [2, null],
    ]);
    await openCapture(page, vexo, day);
    const undo = page.getByRole('button', { name: '↩ Undo' });

    await undo.click();
    expect(await answerBox(page, false)).toBe('Remove place #2 (unassigned)?');
    await expect(listRows(page)).toHaveCount(2);
    // After a no the counter stands: the next finisher is third.
    await scan(page, '7');
    await expect(toast(page, '#3 — Smith Anna')).toBeVisible();

    await undo.click();
    expect(await answerBox(page, true)).toBe('Remove place #3 (Smith)?');
    await expect(toast(page, 'Last entry removed')).toBeVisible();
    await expect(listRows(page)).toHaveCount(2);
    await scan(page, '45');
    await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 123],
      [2, null],
      [3, 45],
    ]);
  });

  test('undo of a place whose athlete was deleted names it unassigned', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [[1, 88]]);
    await sql(vexo, 'DELETE FROM athletes WHERE id = ?', [day.ids.get(88)]);
    await openCapture(page, vexo, day);
    await expect(row(page, 1)).toContainText('— unassigned —');

    await page.getByRole('button', { name: '↩ Undo' }).click();
    expect(await answerBox(page, true)).toBe('Remove place #1 (unassigned)?');
    await expect(page.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
    await expect(page.getByRole('button', { name: '↩ Undo' })).toBeDisabled();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([]);
  });

  test('a place without an athlete is assigned one through the dialog', async ({ readyPage: page, vexo }) => {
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

  test('clear asks first, then removes every place and starts again at place 1', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await insertFinishes(vexo, day, [
      [1, 123, '10:00'],
      [2, 7],
      [3, 45],
    ]);
    await openCapture(page, vexo, day);
    const question = 'Clear ALL finish data for this race? This cannot be undone.';

    await page.getByRole('button', { name: '🗑 Clear' }).click();
    expect(await answerBox(page, false)).toBe(question);
    await expect(listRows(page)).toHaveCount(3);
    expect(await storedFinishes(vexo, day.raceId)).toHaveLength(3);
    // Escape and a click beside the box say no as well.
    for (const no of [() => page.keyboard.press('Escape'), () => page.mouse.click(5, 5)]) {
      await page.getByRole('button', { name: '🗑 Clear' }).click();
      await expect(page.getByRole('alertdialog')).toBeVisible();
      await no();
      await expect(page.getByRole('alertdialog')).toHaveCount(0);
    }
    expect(await storedFinishes(vexo, day.raceId)).toHaveLength(3);

    await page.getByRole('button', { name: '🗑 Clear' }).click();
    expect(await answerBox(page, true)).toBe(question);
    await expect(toast(page, 'Race cleared')).toBeVisible();
    await expect(page.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
    expect(await storedFinishes(vexo, day.raceId)).toEqual([]);

    await scanField(page).click();
    await scan(page, '7');
    await expect(toast(page, '#1 — Smith Anna')).toBeVisible();
  });
});

test('the race moves from pending to active to finished, keeps taking finishers and leads to its results', async ({ readyPage: page, vexo }) => {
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

test.describe('nothing fails out of sight', () => {
  test('scans that could not be stored stay listed in scan order until stored again or dismissed', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    await sql(vexo, "CREATE TRIGGER disk_full BEFORE INSERT ON finishes BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    await openCapture(page, vexo, day);
    await recordToasts(page);
    const notStored = page.getByRole('region', { name: 'Not stored' });

    await scan(page, '000007');
    await expect(toast(page, 'database or disk is full')).toBeVisible();
    // Later scans wait behind it: stored first, they would take its place in the order.
    await scan(page, '45');
    await scan(page, '12');
    await expect(notStored.getByRole('listitem')).toHaveCount(3);
    await expect(notStored.getByRole('listitem').nth(0)).toContainText('Bib 000007');
    await expect(notStored.getByRole('listitem').nth(0)).toContainText(/scanned \d\d:\d\d:\d\d/);
    await expect(notStored.getByRole('listitem').nth(0)).toContainText('database or disk is full');
    await expect(notStored.getByRole('listitem').nth(1)).toContainText('Bib 45');
    await expect(notStored.getByRole('listitem').nth(1)).toContainText('Waiting: a scan before it was not stored');
    await expect(notStored.getByRole('listitem').nth(2)).toContainText('Bib 12');
    await expect(scanField(page)).toBeFocused();
    await expect(page.getByText('⚠ 3 scans not stored — 0 finishers recorded')).toBeVisible();
    await expect(page.getByText(/● Ready/)).toHaveCount(0);
    expect(await storedFinishes(vexo, day.raceId)).toEqual([]);

    // Still failing: storing again keeps them all, in the same order.
    await notStored.getByRole('button', { name: 'Store all again' }).click();
    await expect.poll(() => shownToasts(page)).toEqual(['database or disk is full', 'database or disk is full']);
    await expect(notStored.getByRole('listitem')).toHaveCount(3);
    await expect(notStored.getByRole('listitem').nth(0)).toContainText('Bib 000007');

    await notStored.getByRole('listitem').nth(2).getByRole('button', { name: 'Dismiss' }).click();
    await expect(notStored.getByRole('listitem')).toHaveCount(2);
    await sql(vexo, 'DROP TRIGGER disk_full');
    await notStored.getByRole('button', { name: 'Store all again' }).click();
    await expect(toast(page, '#2 — Dlamini Lerato')).toBeVisible();
    await expect(notStored).toHaveCount(0);
    await expect(page.getByText('● Ready — 2 finishers recorded')).toBeVisible();
    await scan(page, '12');
    await expect(toast(page, '#3 — Naidoo Mia')).toBeVisible();
    expect(await bibsInOrder(vexo, day.raceId)).toEqual([
      [1, 7],
      [2, 45],
      [3, 12],
    ]);
  });

  test('a statement whose answer was lost after it was stored is not reported as failed', async ({ readyPage: page, vexo }) => {
    const day = await seedRaceDay(vexo);
    // The host stores the place, and its answer never arrives.
    let lost = 0;
    let losing = true;
    await routeCalls(page, (call) => {
      const text = JSON.stringify(call);
      if (!losing || (!text.includes('INTO finishes') && !text.includes('UPDATE finishes SET finish_time'))) return;
      lost += 1;
      return { ok: false, error: 'The host did not answer in time' };
    });
    await openCapture(page, vexo, day);
    await scan(page, '7');
    await expect(toast(page, '#1 — Smith Anna: stored, though its answer was lost')).toBeVisible();
    await page.getByLabel('Time of place 1').fill('10:02');
    await page.getByLabel('Time of place 1').press('Enter');
    await expect(toast(page, 'Time saved for place #1')).toBeVisible();
    losing = false;
    await scanField(page).click();
    await scan(page, '45');
    await expect(toast(page, '#2 — Dlamini Lerato')).toBeVisible();
    expect(lost).toBe(2);
    await expect(page.getByRole('region', { name: 'Not stored' })).toHaveCount(0);
    expect(await storedFinishes(vexo, day.raceId)).toEqual([
      { place: 1, bib: 7, finish_time: '10:02', time_source: 'manual' },
      { place: 2, bib: 45, finish_time: null, time_source: 'manual' },
    ]);
  });
});

test('choosing another race in the race picker loads that race', async ({ readyPage: page, vexo }) => {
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
  await page
    .getByRole('region', { name: 'Select Race' })
    .getByRole('listitem')
    .filter({ hasText: 'U13 Girls' })
    .getByRole('button', { name: 'Capture' })
    .click();
  await expect(page).toHaveURL(new RegExp(`/capture/${day.raceId}$`));
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('U13 Girls');
  await expect(listRows(page)).toHaveCount(2);
  await expect(scanField(page)).toBeFocused();
  await scan(page, '45');
  await expect(toast(page, '#3 — Dlamini Lerato')).toBeVisible();
  expect(await bibsInOrder(vexo, day.otherRaceId)).toEqual([[1, 300]]);
});

test('a race that does not exist, or belongs to another meeting, is not shown', async ({ readyPage: page, vexo }) => {
  const day = await seedRaceDay(vexo);
  for (const path of [`/meeting/${day.meetingId}/capture/9999`, `/meeting/${day.meetingId + 1}/capture/${day.raceId}`]) {
    await page.goto(vexo.urlFor(path));
    await expect(page.getByRole('heading', { name: 'Race not found' })).toBeVisible();
  }
});
