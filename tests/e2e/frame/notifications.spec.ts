import { test, expect } from '../fixtures';
import { insertMeeting, localDate, reopen, sql, whenReady } from './meeting-data';

// The clock installed here is the browser context's, so these tests have one of their own.
test.use({ ownContext: true });

test('notifications stack in order, newest at the bottom, and each goes by its own timer', async ({ readyPage: page, vexo }) => {
  await insertMeeting(vexo, { name: 'Locked', date: localDate(-3) });
  await insertMeeting(vexo, { name: 'Past', date: localDate(-2) });
  await sql(
    vexo,
    "CREATE TRIGGER keep_locked BEFORE DELETE ON meetings WHEN old.name = 'Locked' BEGIN SELECT RAISE(ABORT, 'meetings are locked'); END",
  );

  await page.clock.install();
  await reopen(page, vexo, '/');
  await whenReady(page, vexo);
  await page.clock.pauseAt(Date.now() + 60_000);
  const boxes = page.getByRole('status');
  const confirm = page.getByRole('alertdialog');

  await page.getByRole('article', { name: 'Locked' }).getByRole('button', { name: '✕' }).click();
  await confirm.getByRole('button', { name: '✕ Delete' }).click();
  await expect(boxes).toHaveText(['❌ meetings are locked']);
  const errorBox = await boxes.first().elementHandle();

  await page.clock.runFor(500);
  await page.getByRole('article', { name: 'Past' }).getByRole('button', { name: '📦' }).click();
  await confirm.getByRole('button', { name: '📦 Archive' }).click();
  await page.getByRole('button', { name: '+ New Meeting' }).click();
  await page.getByLabel('Meeting Name *').fill('Fresh');
  await page.getByLabel('Venue *').fill('Park');
  await page.getByRole('button', { name: 'Create Meeting' }).click();
  await expect(boxes).toHaveText(['❌ meetings are locked', '✅ Meeting archived', '✅ Meeting created']);

  const tops = await boxes.evaluateAll((all) => all.map((box) => box.getBoundingClientRect().top));
  expect([...tops].sort((a, b) => a - b)).toEqual(tops);
  // Measure where the newest box comes to rest, not a frame of its entrance.
  await boxes.last().evaluate((box) => Promise.all(box.getAnimations().map((a) => a.finished)));
  const last = (await boxes.last().boundingBox())!;
  expect(1000 - (last.x + last.width)).toBeCloseTo(20, 0);
  expect(680 - (last.y + last.height)).toBeCloseTo(20, 0);
  await expect(boxes.first()).toHaveCSS('border-left-color', 'rgb(224, 85, 85)');
  await expect(boxes.last()).toHaveCSS('border-left-color', 'rgb(106, 173, 106)');
  await expect(boxes.last()).toHaveCSS('animation-duration', '0.2s');

  await page.clock.runFor(2999);
  await expect(boxes).toHaveCount(3);
  await page.clock.runFor(1);
  await expect(boxes).toHaveText(['❌ meetings are locked']);
  // The box that stays is the same element: nothing is redrawn when another goes.
  expect(await errorBox!.evaluate((box) => box.isConnected)).toBe(true);

  await page.clock.runFor(499);
  await expect(boxes).toHaveCount(1);
  await page.clock.runFor(1);
  await expect(boxes).toHaveCount(0);
});

test('notifications ignore clicks and never hide what is under them', async ({ readyPage: page, vexo }) => {
  await insertMeeting(vexo, { name: 'Past', date: localDate(-2) });
  await reopen(page, vexo, '/');
  await page.getByRole('article', { name: 'Past' }).getByRole('button', { name: '📦' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: '📦 Archive' }).click();
  const box = page.getByRole('status');
  await expect(box).toHaveText('✅ Meeting archived');
  await expect(box.getByRole('button')).toHaveCount(0);
  await box.click({ force: true });
  await expect(box).toBeVisible();
});
