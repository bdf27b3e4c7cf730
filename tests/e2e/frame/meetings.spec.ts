import { execFileSync } from 'node:child_process';
import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { sidewaysFaults } from '../layout/layout-checks';
import { count, dmy, insertAthlete, insertMeeting, insertRace, localDate, reopen, sql } from './meeting-data';

// A 2 × 1 PNG, so the logo that comes back can be compared byte for byte.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGNgYPj/n4GBgQEADfwB/4bqJfoAAAAASUVORK5CYII=', 'base64');
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;

const card = (page: Page, name: string) => page.getByRole('article', { name, exact: true });
const dialog = (page: Page) => page.getByRole('dialog');
const confirmBox = (page: Page) => page.getByRole('alertdialog');
const toasts = (page: Page) => page.getByRole('status');

async function fillMeeting(page: Page, fields: { name?: string; date?: string; venue?: string; notes?: string }) {
  const form = dialog(page);
  if (fields.name !== undefined) await form.getByLabel('Meeting Name *').fill(fields.name);
  if (fields.date !== undefined) await form.getByLabel('Date *').fill(fields.date);
  if (fields.venue !== undefined) await form.getByLabel('Venue *').fill(fields.venue);
  if (fields.notes !== undefined) await form.getByLabel('Notes').fill(fields.notes);
}

async function chooseLogo(page: Page, trigger: Locator) {
  const chooser = page.waitForEvent('filechooser');
  await trigger.click();
  await (await chooser).setFiles({ name: 'club.png', mimeType: 'image/png', buffer: PNG });
}

test.describe('meeting list', () => {
  test('starts empty with its texts, and both New Meeting buttons open the dialog', async ({ page }) => {
    await expect(page.getByRole('heading', { name: 'Meetings', level: 1 })).toBeVisible();
    await expect(page.getByText('0 meetings', { exact: true })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'No meetings yet' })).toBeVisible();
    await expect(page.getByText('Create your first cross country meeting to get started.')).toBeVisible();

    const buttons = page.getByRole('button', { name: '+ New Meeting' });
    await expect(buttons).toHaveCount(2);
    for (const i of [0, 1]) {
      await buttons.nth(i).click();
      await expect(dialog(page).getByRole('heading', { name: 'New Meeting' })).toBeVisible();
      await dialog(page).getByRole('button', { name: 'Cancel' }).click();
      await expect(dialog(page)).toHaveCount(0);
    }
  });

  test('creates a meeting with a logo chosen in the file chooser', async ({ readyPage: page, vexo }) => {
    await page.getByRole('button', { name: '+ New Meeting' }).first().click();
    const form = dialog(page);
    const create = form.getByRole('button', { name: 'Create Meeting' });

    const today = new Date().toISOString().slice(0, 10);
    await expect(form.getByLabel('Date *')).toHaveValue(today);
    await expect(create).toBeDisabled();
    await fillMeeting(page, { name: 'Spring XC Round 1', date: '2025-03-15' });
    await expect(create).toBeDisabled();
    await fillMeeting(page, { venue: 'Central Park' });
    await expect(create).toBeEnabled();
    await fillMeeting(page, { date: '' });
    await expect(create).toBeDisabled();
    await fillMeeting(page, { date: '2025-03-15', notes: 'Bring flags' });

    await expect(form.getByText('PNG, JPG, SVG — stored with meeting')).toBeVisible();
    await chooseLogo(page, form.getByRole('button', { name: /Click to upload logo/ }));
    await expect(form.getByRole('img', { name: 'Meeting logo' })).toHaveAttribute('src', PNG_URL);

    await create.click();
    await expect(dialog(page)).toHaveCount(0);
    await expect(toasts(page)).toHaveText(['✅ Meeting created']);
    await expect(page.getByText('1 meeting', { exact: true })).toBeVisible();

    const created = card(page, 'Spring XC Round 1');
    await expect(created.locator('img')).toHaveAttribute('src', PNG_URL);
    await expect(created).toContainText('📅 15/03/2025');
    await expect(created).toContainText('📍 Central Park');
    await expect(created).toContainText('👥 0 athletes');
    await expect(created).toContainText('🏁 0 races');

    const rows = await vexo.invoke<Record<string, unknown>[]>('plugin:sql|select', {
      db: 'sqlite:vexo.db',
      query: 'SELECT name, date, venue, notes, logo, status FROM meetings',
      values: [],
    });
    expect(rows).toEqual([
      { name: 'Spring XC Round 1', date: '2025-03-15', venue: 'Central Park', notes: 'Bring flags', logo: PNG_URL, status: 'active' },
    ]);
  });

  test('a name of blanks counts as filled; closing the dialog any way saves nothing', async ({ readyPage: page, vexo }) => {
    const open = page.getByRole('button', { name: '+ New Meeting' }).first();
    for (const close of [
      () => dialog(page).getByRole('button', { name: 'Cancel' }).click(),
      () => dialog(page).getByRole('button', { name: 'Close' }).click(),
      () => page.mouse.click(5, 5),
    ]) {
      await open.click();
      await fillMeeting(page, { name: '   ', venue: 'Park' });
      await expect(dialog(page).getByRole('button', { name: 'Create Meeting' })).toBeEnabled();
      // A click inside the box is not a click on the backdrop.
      await dialog(page).getByRole('heading', { name: 'New Meeting' }).click();
      await expect(dialog(page)).toBeVisible();
      await close();
      await expect(dialog(page)).toHaveCount(0);
    }
    expect(await count(vexo, 'SELECT COUNT(*) AS n FROM meetings')).toBe(0);
  });

  test('edits a meeting: the dialog holds its values, Remove drops the logo', async ({ readyPage: page, vexo }) => {
    const id = await insertMeeting(vexo, { name: 'Winter League', date: '2025-06-01', venue: 'Dam Road', logo: PNG_URL });
    await sql(vexo, "UPDATE meetings SET notes = 'Cold' WHERE id = ?", [id]);
    await insertAthlete(vexo, id, 'Ben');
    await insertRace(vexo, id, { name: 'Open' });
    await reopen(page, vexo, '/');

    const winter = card(page, 'Winter League');
    await expect(winter).toContainText('👥 1 athletes');
    await expect(winter).toContainText('🏁 1 races');
    await winter.getByRole('button', { name: '✎ Edit' }).click();
    const form = dialog(page);
    await expect(form.getByRole('heading', { name: 'Edit Meeting' })).toBeVisible();
    await expect(form.getByLabel('Meeting Name *')).toHaveValue('Winter League');
    await expect(form.getByLabel('Date *')).toHaveValue('2025-06-01');
    await expect(form.getByLabel('Venue *')).toHaveValue('Dam Road');
    await expect(form.getByLabel('Notes')).toHaveValue('Cold');
    await expect(form.getByRole('img', { name: 'Meeting logo' })).toHaveAttribute('src', PNG_URL);

    await form.getByRole('button', { name: 'Remove' }).click();
    await expect(form.getByRole('button', { name: /Click to upload logo/ })).toBeVisible();
    await fillMeeting(page, { name: 'Winter League Final' });
    await form.getByRole('button', { name: 'Save Changes' }).click();

    await expect(toasts(page)).toHaveText(['✅ Meeting updated']);
    const edited = card(page, 'Winter League Final');
    await expect(edited.locator('img')).toHaveCount(0);
    await expect(edited).toContainText('🏃');
    await expect(card(page, 'Winter League')).toHaveCount(0);
  });

  test('Replace in the edit dialog takes a new logo', async ({ readyPage: page, vexo }) => {
    const svg = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>').toString('base64');
    await insertMeeting(vexo, { name: 'Logo Swap', date: '2025-06-01', logo: svg });
    await reopen(page, vexo, '/');
    await card(page, 'Logo Swap').getByRole('button', { name: '✎ Edit' }).click();
    await chooseLogo(page, dialog(page).getByRole('button', { name: 'Replace' }));
    await expect(dialog(page).getByRole('img', { name: 'Meeting logo' })).toHaveAttribute('src', PNG_URL);
    await dialog(page).getByRole('button', { name: 'Save Changes' }).click();
    await expect(card(page, 'Logo Swap').locator('img')).toHaveAttribute('src', PNG_URL);
  });

  test('a logo file that is not an image is refused with a message; a large photo is stored scaled to fit 512 px', async ({
    readyPage: page,
    vexo,
  }) => {
    await page.getByRole('button', { name: '+ New Meeting' }).first().click();
    const form = dialog(page);
    await fillMeeting(page, { name: 'Big Logo', date: '2025-07-01', venue: 'Hill Farm' });

    const chooser = page.waitForEvent('filechooser');
    await form.getByRole('button', { name: /Click to upload logo/ }).click();
    await (await chooser).setFiles({ name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not an image at all') });
    await expect(toasts(page).filter({ hasText: 'notes.png is not an image that can be shown: choose a PNG, JPG or SVG file' })).toBeVisible();
    await expect(form.getByRole('button', { name: /Click to upload logo/ })).toBeVisible();

    // A 1000 × 750 photo of noise compresses as badly as a camera's: megabytes.
    const photo = execFileSync('convert', ['-size', '1000x750', 'xc:', '+noise', 'Random', 'png:-'], { maxBuffer: 64 << 20 });
    expect(photo.length).toBeGreaterThan(2_000_000);
    const again = page.waitForEvent('filechooser');
    await form.getByRole('button', { name: /Click to upload logo/ }).click();
    await (await again).setFiles({ name: 'photo.png', mimeType: 'image/png', buffer: photo });
    await expect(form.getByRole('img', { name: 'Meeting logo' })).toBeVisible();
    await form.getByRole('button', { name: 'Create Meeting' }).click();
    await expect(card(page, 'Big Logo')).toBeVisible();

    const [{ logo }] = (await vexo.invoke('plugin:sql|select', {
      db: 'sqlite:vexo.db',
      query: "SELECT logo FROM meetings WHERE name = 'Big Logo'",
      values: [],
    })) as { logo: string }[];
    expect(logo).toMatch(/^data:image\/png;base64,/);
    expect(logo.length).toBeLessThan(photo.length / 2);
    const size = await page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, logo);
    expect(size).toEqual([512, 384]);
  });

  test('sorts by the date value, newest first, undated last', async ({ readyPage: page, vexo }) => {
    await insertMeeting(vexo, { name: 'March', date: '2024-03-01' });
    await insertMeeting(vexo, { name: 'Undated', date: '' });
    await insertMeeting(vexo, { name: 'April', date: '15/04/2024' });
    await reopen(page, vexo, '/');
    await expect(page.getByRole('article')).toHaveText([/^.*April.*15\/04\/2024/, /March.*01\/03\/2024/, /Undated/]);
    await expect(page.getByText('3 meetings', { exact: true })).toBeVisible();
  });

  test('a long unbroken venue is cut with an ellipsis inside its card, its whole text as the tooltip', async ({ readyPage: page, vexo }) => {
    const venue = `Venue ${'x'.repeat(80)}`;
    await insertMeeting(vexo, { name: 'Long Venue', date: '2025-05-01', venue });
    await insertMeeting(vexo, { name: 'Archived Venue', date: '2024-05-01', venue, status: 'archived' });
    for (const [path, name] of [
      ['/', 'Long Venue'],
      ['/archive', 'Archived Venue'],
    ]) {
      await reopen(page, vexo, path);
      const line = card(page, name).getByText(`📍 ${venue}`);
      await expect(line).toHaveAttribute('title', `📍 ${venue}`);
      await expect(line).toHaveCSS('text-overflow', 'ellipsis');
      expect(await sidewaysFaults(page.locator('.meeting-grid'))).toEqual([]);
    }
  });

  test('archiving is allowed only after the meeting date, and asks first', async ({ readyPage: page, vexo }) => {
    await insertMeeting(vexo, { name: 'Today Cup', date: localDate(0) });
    await insertMeeting(vexo, { name: 'Last Week', date: localDate(-7) });
    await reopen(page, vexo, '/');

    const todayArchive = card(page, 'Today Cup').getByRole('button', { name: '📦' });
    await expect(todayArchive).toBeDisabled();
    await expect(todayArchive).toHaveAttribute('title', 'Can only archive after the meeting date');
    await expect(todayArchive).toHaveCSS('cursor', 'not-allowed');
    await expect(todayArchive).toHaveCSS('opacity', '0.4');

    const archive = card(page, 'Last Week').getByRole('button', { name: '📦' });
    await expect(archive).toBeEnabled();
    await expect(archive).toHaveAttribute('title', 'Move to archive');

    await archive.click();
    const box = confirmBox(page);
    await expect(box.getByRole('heading')).toHaveText('Archive Meeting');
    await expect(box.getByRole('paragraph')).toHaveText('Archive "Last Week"? It will be moved to the Archive and can be restored later.');
    await expect(box.getByRole('button')).toHaveText(['Cancel', '📦 Archive']);
    await expect(box.getByRole('button', { name: '📦 Archive' })).toHaveClass(/btn-primary/);

    // The message is inside the box; the backdrop outside it cancels.
    await box.getByRole('paragraph').click();
    await expect(box).toBeVisible();
    await page.mouse.click(5, 5);
    await expect(box).toHaveCount(0);
    await archive.click();
    await box.getByRole('button', { name: 'Cancel' }).click();
    await expect(box).toHaveCount(0);
    expect(await count(vexo, "SELECT COUNT(*) AS n FROM meetings WHERE status = 'archived'")).toBe(0);

    await archive.click();
    await box.getByRole('button', { name: '📦 Archive' }).click();
    await expect(toasts(page)).toHaveText(['✅ Meeting archived']);
    await expect(card(page, 'Last Week')).toHaveCount(0);
    await expect(page.getByText('1 meeting', { exact: true })).toBeVisible();

    await page.getByRole('link', { name: /Archive/ }).click();
    await expect(page.getByText('1 archived meeting', { exact: true })).toBeVisible();
    await expect(card(page, 'Last Week')).toContainText(dmy(localDate(-7)));
  });

  test('deleting asks in danger style and removes the meeting with everything in it', async ({ readyPage: page, vexo }) => {
    const keep = await insertMeeting(vexo, { name: 'Keep Me', date: '2025-01-01' });
    const gone = await insertMeeting(vexo, { name: 'Gone Soon', date: '2025-02-01' });
    for (const id of [keep, gone]) {
      const team = await sql(vexo, "INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Team', 'T')", [id]);
      const athlete = await insertAthlete(vexo, id, 'Cara', team);
      const race = await insertRace(vexo, id, { name: 'Open' });
      await sql(vexo, 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [race, athlete]);
      await sql(vexo, 'INSERT INTO finishes (race_id, place, athlete_id) VALUES (?, 1, ?)', [race, athlete]);
    }
    await reopen(page, vexo, '/');

    const del = card(page, 'Gone Soon').getByRole('button', { name: '✕' });
    await del.click();
    const box = confirmBox(page);
    await expect(box.getByRole('heading')).toHaveText('Delete Meeting');
    await expect(box.getByRole('paragraph')).toHaveText('Delete "Gone Soon"? This cannot be undone.');
    await expect(box.getByRole('button', { name: '✕ Delete' })).toHaveClass(/btn-danger/);
    await box.getByRole('button', { name: 'Cancel' }).click();
    await expect(card(page, 'Gone Soon')).toBeVisible();

    await del.click();
    await box.getByRole('button', { name: '✕ Delete' }).click();
    await expect(toasts(page)).toHaveText(['✅ Meeting deleted']);
    await expect(card(page, 'Gone Soon')).toHaveCount(0);
    await expect(card(page, 'Keep Me')).toBeVisible();

    for (const table of ['teams', 'athletes', 'races']) {
      expect(await count(vexo, `SELECT COUNT(*) AS n FROM ${table} WHERE meeting_id = ?`, [gone]), table).toBe(0);
      expect(await count(vexo, `SELECT COUNT(*) AS n FROM ${table} WHERE meeting_id = ?`, [keep]), table).toBe(1);
    }
    expect(await count(vexo, 'SELECT COUNT(*) AS n FROM race_entries')).toBe(1);
    expect(await count(vexo, 'SELECT COUNT(*) AS n FROM finishes')).toBe(1);
  });

  test('a failed change shows the database text alone and leaves the list as it was', async ({ readyPage: page, vexo }) => {
    await insertMeeting(vexo, { name: 'Locked', date: '2025-01-01' });
    await sql(vexo, "CREATE TRIGGER keep_meetings BEFORE DELETE ON meetings BEGIN SELECT RAISE(ABORT, 'meetings are locked'); END");
    await reopen(page, vexo, '/');

    await card(page, 'Locked').getByRole('button', { name: '✕' }).click();
    await confirmBox(page).getByRole('button', { name: '✕ Delete' }).click();
    await expect(toasts(page)).toHaveText(['❌ meetings are locked']);
    await expect(card(page, 'Locked')).toBeVisible();

    // A failed save keeps the dialog open with what was typed.
    await sql(vexo, "CREATE TRIGGER no_new_meetings BEFORE INSERT ON meetings BEGIN SELECT RAISE(ABORT, 'no new meetings'); END");
    await page.getByRole('button', { name: '+ New Meeting' }).click();
    await fillMeeting(page, { name: 'Typed', venue: 'Here' });
    await dialog(page).getByRole('button', { name: 'Create Meeting' }).click();
    await expect(toasts(page).last()).toHaveText('❌ no new meetings');
    await expect(dialog(page).getByLabel('Meeting Name *')).toHaveValue('Typed');
  });

  test('a failed load shows "Could not load meetings: " with the database text, and a file it cannot set up is never shown as empty', async ({
    readyPage: page,
    vexo,
  }) => {
    // A view where a table belongs: the start-up set-up of the tables fails on the real file.
    await sql(vexo, 'DROP TABLE finishes');
    await sql(vexo, 'CREATE VIEW finishes AS SELECT 1 AS race_id');
    await reopen(page, vexo, '/');
    await expect(toasts(page)).toHaveText([/^❌ Could not load meetings: \S.*/]);
    await expect(toasts(page)).toContainText('views may not be indexed');
    await expect(page.getByText('Loading…')).toHaveCount(0);
    await expect(page.getByRole('alert').getByText(/^SQLite: .*views may not be indexed/)).toBeVisible();
    await expect(page.getByRole('heading', { name: 'No meetings yet' })).toHaveCount(0);

    await page.getByRole('link', { name: /Archive/ }).click();
    await expect(toasts(page).last()).toHaveText(/^❌ Could not load archive: .*views may not be indexed/);
  });
});

test.describe('archive', () => {
  test('starts empty with its texts', async ({ page }) => {
    await page.getByRole('link', { name: /Archive/ }).click();
    await expect(page.getByRole('heading', { name: 'Archive', level: 1 })).toBeVisible();
    await expect(page.getByText('0 archived meetings', { exact: true })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'No archived meetings' })).toBeVisible();
    await expect(page.getByText('Completed meetings will appear here when archived.')).toBeVisible();
    await expect(page.getByRole('main').getByRole('button')).toHaveCount(0);
  });

  test('lists archived meetings dimmed, opens, restores and deletes them after a yes', async ({ readyPage: page, vexo }) => {
    const back = await insertMeeting(vexo, { name: 'Coming Back', date: '2024-05-01', status: 'archived' });
    await insertMeeting(vexo, { name: 'For Good', date: '2024-06-01', status: 'archived' });
    await insertMeeting(vexo, { name: 'Still Active', date: '2024-07-01' });
    await reopen(page, vexo, '/archive');

    await expect(page.getByText('2 archived meetings', { exact: true })).toBeVisible();
    await expect(page.getByRole('article')).toHaveText([/For Good/, /Coming Back/]);
    const coming = card(page, 'Coming Back');
    await expect(coming).toHaveCSS('opacity', '0.85');
    await expect(coming).toContainText('📦');
    await expect(coming.getByRole('button')).toHaveText(['Open', '↩ Restore', '✕']);
    await expect(coming.getByRole('button', { name: 'Open' })).toHaveClass(/btn-secondary/);
    await expect(coming.getByRole('button', { name: '✕' })).toHaveAttribute('title', 'Permanently delete');

    await coming.getByRole('button', { name: '↩ Restore' }).click();
    const box = confirmBox(page);
    await expect(box.getByRole('heading')).toHaveText('Restore Meeting');
    await expect(box.getByRole('paragraph')).toHaveText('Restore "Coming Back" to active meetings?');
    await expect(box.getByRole('button', { name: '↩ Restore' })).toHaveClass(/btn-primary/);
    await box.getByRole('button', { name: '↩ Restore' }).click();
    await expect(toasts(page)).toHaveText(['✅ Meeting restored']);
    await expect(page.getByText('1 archived meeting', { exact: true })).toBeVisible();
    expect(await count(vexo, "SELECT COUNT(*) AS n FROM meetings WHERE id = ? AND status = 'active'", [back])).toBe(1);

    const forGood = card(page, 'For Good');
    await forGood.getByRole('button', { name: '✕' }).click();
    await expect(box.getByRole('paragraph')).toHaveText('Permanently delete "For Good"? This cannot be undone.');
    await expect(box.getByRole('button', { name: '✕ Delete' })).toHaveClass(/btn-danger/);
    await page.mouse.click(5, 5);
    await expect(forGood).toBeVisible();
    await forGood.getByRole('button', { name: '✕' }).click();
    await box.getByRole('button', { name: '✕ Delete' }).click();
    await expect(toasts(page).last()).toHaveText('✅ Meeting deleted');
    await expect(page.getByRole('heading', { name: 'No archived meetings' })).toBeVisible();

    await page.getByRole('link', { name: 'Meetings' }).click();
    await expect(page.getByRole('article')).toHaveText([/Still Active/, /Coming Back/]);
  });

  test('Open leads to the meeting set-up screen of an archived meeting', async ({ readyPage: page, vexo }) => {
    const id = await insertMeeting(vexo, { name: 'Old Champs', date: '2023-01-01', status: 'archived' });
    await reopen(page, vexo, '/archive');
    await card(page, 'Old Champs').getByRole('button', { name: 'Open' }).click();
    await expect(page).toHaveURL(new RegExp(`/meeting/${id}$`));
    await expect(page.getByRole('complementary')).toContainText('Old Champs');
  });
});
