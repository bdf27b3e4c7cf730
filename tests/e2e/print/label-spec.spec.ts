import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { seedCentre } from './centre-data';
import { capturePrints, printedDocuments } from './printed';
import { select, sql } from './print-data';

const LABEL_COLUMNS =
  'label_width_mm, label_height_mm, label_cols, label_rows, label_margin_top_mm, label_margin_bottom_mm, ' +
  'label_margin_left_mm, label_margin_right_mm, label_gap_h_mm, label_gap_v_mm';

async function openCentre(page: Page, url: string): Promise<void> {
  // From a blank page, so that opening the same address again loads it afresh.
  await page.goto('about:blank');
  await page.goto(url);
  await expect(page.getByRole('tab', { name: '📋 Programme' })).toBeVisible();
}

const banner = (page: Page) => page.locator('.spec-banner');
const editor = (page: Page) => page.getByRole('dialog');

async function meetingColumns(vexo: Parameters<typeof select>[0], meetingId: number) {
  const [row] = await select<Record<string, number | null>>(vexo, `SELECT ${LABEL_COLUMNS} FROM meetings WHERE id = ?`, [meetingId]);
  return LABEL_COLUMNS.split(', ').map((column) => row[column]);
}

test.describe('label specification', () => {
  // Long walks through the editor; a busy machine needs the time.
  test.slow();

  test('a meeting override is set, outlives a new global spec, and is cleared back to the global one', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(banner(page)).toHaveText(/^\s*Label spec: 96×50mm · 2 cols × 5 rows\s*⚙ Edit Global Spec\s*\+ Meeting Override\s*$/);

    await page.getByRole('button', { name: '+ Meeting Override' }).click();
    await expect(editor(page).getByRole('heading', { name: '✎ Meeting Label Override' })).toBeVisible();
    await expect(editor(page).getByText('These settings override the global spec for this meeting only.')).toBeVisible();
    await expect(editor(page).getByLabel('Label width (mm)')).toHaveValue('96');
    await expect(editor(page).getByText('Effective: 2 × 5 = 10 labels per page')).toBeVisible();
    await editor(page).getByLabel('Rows per page').fill('4');
    await expect(editor(page).getByText('Effective: 2 × 4 = 8 labels per page')).toBeVisible();
    await editor(page).getByRole('button', { name: 'Save' }).click();

    await expect(page.getByText('Meeting label spec saved')).toBeVisible();
    await expect(editor(page)).toHaveCount(0);
    await expect(banner(page)).toHaveText(
      /^\s*Label spec: 96×50mm · 2 cols × 4 rows\s*Meeting override\s*⚙ Edit Global Spec\s*✎ Edit Meeting Override\s*✕ Clear Override\s*$/,
    );
    expect(await meetingColumns(vexo, meetingId)).toEqual([96, 50, 2, 4, 15, 15, 10, 10, 5, 5]);
    await page.getByRole('tab', { name: '🏷 Labels' }).click();
    await expect(page.locator('.preview .label')).toHaveCount(8);
    await expect(page.getByText('Layout preview: 2 cols × 4 rows (96×50mm per label)')).toBeVisible();

    // The global editor opens on the global values, not on the override.
    await page.getByRole('button', { name: '⚙ Edit Global Spec' }).click();
    await expect(editor(page).getByRole('heading', { name: '⚙ Global Label Spec' })).toBeVisible();
    await expect(editor(page).getByText('These settings override')).toHaveCount(0);
    await expect(editor(page).getByLabel('Rows per page')).toHaveValue('5');
    await editor(page).getByLabel('Label height (mm)').fill('52');
    await editor(page).getByRole('button', { name: 'Save' }).click();
    await expect(page.getByText('Global label spec saved')).toBeVisible();
    await expect(banner(page)).toContainText('Label spec: 96×50mm · 2 cols × 4 rows');
    await expect(banner(page)).toContainText('Meeting override');
    expect(await select(vexo, "SELECT value FROM settings WHERE key = 'label.label_height_mm'")).toEqual([{ value: '52' }]);

    await page.getByRole('button', { name: '✕ Clear Override' }).click();
    await expect(page.getByText('Meeting override cleared — using global spec')).toBeVisible();
    await expect(banner(page)).toHaveText(/^\s*Label spec: 96×52mm · 2 cols × 5 rows\s*⚙ Edit Global Spec\s*\+ Meeting Override\s*$/);
    expect(await meetingColumns(vexo, meetingId)).toEqual(Array(10).fill(null));
    await expect(page.locator('.preview .label')).toHaveCount(10);

    // The documents follow the label specification now in effect.
    await page.getByRole('tab', { name: '📄 Sheets' }).click();
    await expect(page.getByText('Cell size matches your label spec (96×52mm).')).toBeVisible();
    await page.getByRole('button', { name: '🖨 Print All Sheets' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    expect((await printedDocuments(page))[0]).toContain('.pos-cell{height:52mm;');
  });

  test('the override flag is read from the stored label specifications when the print centre opens', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(banner(page)).not.toContainText('Meeting override');

    await sql(vexo, 'UPDATE meetings SET label_rows = 4 WHERE id = ?', [meetingId]);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(banner(page)).toContainText('Label spec: 96×50mm · 2 cols × 4 rows');
    await expect(banner(page)).toContainText('Meeting override');
    await page.getByRole('button', { name: '✎ Edit Meeting Override' }).click();
    await expect(editor(page).getByLabel('Rows per page')).toHaveValue('4');
  });

  test('an override with the global values stays an override: the next visit shows it, and a new global spec passes it by', async ({
    readyPage: page,
    vexo,
  }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await page.getByRole('button', { name: '+ Meeting Override' }).click();
    await editor(page).getByRole('button', { name: 'Save' }).click();
    await expect(page.getByText('Meeting label spec saved')).toBeVisible();
    expect(await meetingColumns(vexo, meetingId)).toEqual([96, 50, 2, 5, 15, 15, 10, 10, 5, 5]);

    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(banner(page)).toContainText('Meeting override');
    await expect(page.getByRole('button', { name: '✕ Clear Override' })).toBeVisible();
    await page.getByRole('button', { name: '⚙ Edit Global Spec' }).click();
    await editor(page).getByLabel('Label height (mm)').fill('40');
    await editor(page).getByRole('button', { name: 'Save' }).click();
    await expect(page.getByText('Global label spec saved')).toBeVisible();
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(banner(page)).toContainText('Label spec: 96×50mm · 2 cols × 5 rows');
    await expect(banner(page)).toContainText('Meeting override');
  });

  test('the editor refuses a sheet that runs off A4, says by how much, and saves one that fits', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await page.getByRole('button', { name: '+ Meeting Override' }).click();
    const save = editor(page).getByRole('button', { name: 'Save' });
    const fit = editor(page).locator('.fit');
    const marked = () =>
      editor(page)
        .locator('input[aria-invalid="true"]')
        .evaluateAll((inputs: HTMLInputElement[]) => inputs.map((input) => input.labels?.[0]?.textContent));

    // 2 × 7 of 96 × 50: rows 6 and 7 would fall onto the next page.
    await editor(page).getByLabel('Rows per page').fill('7');
    await expect(fit).toHaveText('The labels are 98 mm too tall for A4: they need 395 mm down, the page has 297 mm.');
    expect(await marked()).toEqual(['Label height (mm)', 'Rows per page', 'Margin top (mm)', 'Vertical gap (mm)']);
    await expect(save).toBeDisabled();
    await expect(editor(page).getByText('Effective: 2 × 7 = 14 labels per page')).toBeVisible();

    await editor(page).getByLabel('Columns per page').fill('3');
    await expect(fit.locator('div')).toHaveText([
      'The labels are 98 mm too wide for A4: they need 308 mm across, the page has 210 mm.',
      'The labels are 98 mm too tall for A4: they need 395 mm down, the page has 297 mm.',
    ]);
    expect(await marked()).toHaveLength(8);
    await save.click({ force: true });
    expect(await meetingColumns(vexo, meetingId)).toEqual(Array(10).fill(null));

    // 3 × 7 of 63.5 × 38, as a sticker sheet lays them out.
    const typed: [string, string][] = [
      ['Label width (mm)', '63.5'],
      ['Label height (mm)', '38'],
      ['Margin top (mm)', '15.5'],
      ['Margin left (mm)', '7.5'],
      ['Horizontal gap (mm)', '2.5'],
      ['Vertical gap (mm)', '0'],
    ];
    for (const [label, value] of typed) await editor(page).getByLabel(label).fill(value);
    await expect(fit).toHaveCount(0);
    expect(await marked()).toEqual([]);
    await save.click();
    await expect(page.getByText('Meeting label spec saved')).toBeVisible();
    expect(await meetingColumns(vexo, meetingId)).toEqual([63.5, 38, 3, 7, 15.5, 15, 7.5, 10, 2.5, 0]);
    await expect(banner(page)).toContainText('Label spec: 63.5×38mm · 3 cols × 7 rows');
  });

  test('the editor refuses what is out of bounds, empty or fractional, says why, and saves only values within bounds', async ({
    readyPage: page,
    vexo,
  }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await page.getByRole('button', { name: '⚙ Edit Global Spec' }).click();
    const save = editor(page).getByRole('button', { name: 'Save' });

    const refusals: [string, string, string][] = [
      ['Label width (mm)', '29.5', 'Must be between 30 and 210'],
      ['Label width (mm)', '210.5', 'Must be between 30 and 210'],
      ['Label height (mm)', '100.5', 'Must be between 15 and 100'],
      ['Columns per page', '2.5', 'Enter a whole number between 1 and 5'],
      ['Columns per page', '6', 'Must be between 1 and 5'],
      ['Rows per page', '0', 'Must be between 1 and 20'],
      ['Rows per page', '', 'Enter a whole number between 1 and 20'],
      ['Margin top (mm)', '51', 'Must be between 0 and 50'],
      ['Margin right (mm)', '-0.5', 'Must be between 0 and 50'],
      ['Horizontal gap (mm)', '21', 'Must be between 0 and 20'],
      ['Vertical gap (mm)', '', 'Enter a number between 0 and 20'],
      ['Label width (mm)', '96.3', 'Must be in steps of 0.5'],
      ['Margin bottom (mm)', '12.25', 'Must be in steps of 0.5'],
    ];
    for (const [label, typed, why] of refusals) {
      const field = editor(page).getByLabel(label);
      const opening = await field.inputValue();
      await field.fill(typed);
      await expect(field).toHaveAttribute('aria-invalid', 'true');
      await expect(field).toHaveAccessibleDescription(why);
      await expect(save).toBeDisabled();
      await expect(editor(page).getByText('Correct the marked fields to save.')).toBeVisible();
      await field.fill(opening);
      await expect(field).toHaveAttribute('aria-invalid', 'false');
      await expect(save).toBeEnabled();
    }

    await editor(page).getByLabel('Columns per page').fill('1.5');
    await expect(editor(page).getByText('Effective: — × 5 = — labels per page')).toBeVisible();
    await editor(page).getByLabel('Label width (mm)').fill('210');
    await editor(page).getByLabel('Margin left (mm)').fill('0');
    await save.click({ force: true });
    expect(await select(vexo, "SELECT key FROM settings WHERE key LIKE 'label.%'")).toEqual([]);

    await editor(page).getByLabel('Columns per page').fill('1');
    await editor(page).getByLabel('Vertical gap (mm)').fill('2.5');
    await save.click();
    await expect(page.getByText('Global label spec saved')).toBeVisible();
    const stored = await select<{ key: string; value: string }>(vexo, "SELECT key, value FROM settings WHERE key LIKE 'label.%' ORDER BY rowid");
    expect(Object.fromEntries(stored.map((row) => [row.key, JSON.parse(row.value)]))).toEqual({
      'label.label_width_mm': 210,
      'label.label_height_mm': 50,
      'label.label_cols': 1,
      'label.label_rows': 5,
      'label.label_margin_top_mm': 15,
      'label.label_margin_bottom_mm': 15,
      'label.label_margin_left_mm': 0,
      'label.label_margin_right_mm': 10,
      'label.label_gap_h_mm': 5,
      'label.label_gap_v_mm': 2.5,
    });
    await expect(banner(page)).toContainText('Label spec: 210×50mm · 1 cols × 5 rows');
  });

  test('✕, Cancel and the backdrop close the editor without saving; a click inside does not', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));

    const closers: [string, (p: Page) => Promise<void>][] = [
      ['✕', (p) => editor(p).getByRole('button', { name: 'Close' }).click()],
      ['Cancel', (p) => editor(p).getByRole('button', { name: 'Cancel' }).click()],
      ['backdrop', (p) => p.locator('.modal-backdrop').click({ position: { x: 5, y: 5 } })],
    ];
    for (const [, close] of closers) {
      await page.getByRole('button', { name: '+ Meeting Override' }).click();
      await editor(page).getByLabel('Rows per page').fill('9');
      await editor(page).getByText('Effective:').click();
      await expect(editor(page)).toBeVisible();
      await close(page);
      await expect(editor(page)).toHaveCount(0);
      await expect(banner(page)).toContainText('Label spec: 96×50mm · 2 cols × 5 rows');
    }
    expect(await meetingColumns(vexo, meetingId)).toEqual(Array(10).fill(null));

    // Reopened, the editor starts again from the label specification, not from what was typed.
    await page.getByRole('button', { name: '+ Meeting Override' }).click();
    await expect(editor(page).getByLabel('Rows per page')).toHaveValue('5');
  });

  test('a failed save keeps the editor open as typed; a failed clear changes nothing', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await sql(vexo, "CREATE TRIGGER lock_labels BEFORE UPDATE ON meetings BEGIN SELECT RAISE(ABORT, 'label columns are locked'); END");

    await page.getByRole('button', { name: '+ Meeting Override' }).click();
    await editor(page).getByLabel('Label height (mm)').fill('38.5');
    await editor(page).getByRole('button', { name: 'Save' }).click();
    await expect(page.getByText('label columns are locked')).toBeVisible();
    await expect(editor(page).getByLabel('Label height (mm)')).toHaveValue('38.5');
    await expect(editor(page).getByRole('button', { name: 'Save' })).toBeEnabled();
    await expect(banner(page)).not.toContainText('Meeting override');

    await sql(vexo, 'DROP TRIGGER lock_labels');
    await editor(page).getByRole('button', { name: 'Save' }).click();
    await expect(page.getByText('Meeting label spec saved')).toBeVisible();
    await expect(banner(page)).toContainText('Label spec: 96×38.5mm');

    await sql(vexo, "CREATE TRIGGER lock_labels BEFORE UPDATE ON meetings BEGIN SELECT RAISE(ABORT, 'label columns are locked'); END");
    await expect(page.getByText('label columns are locked')).toHaveCount(0);
    await page.getByRole('button', { name: '✕ Clear Override' }).click();
    await expect(page.getByText('label columns are locked')).toBeVisible();
    await expect(banner(page)).toContainText('Label spec: 96×38.5mm');
    await expect(banner(page)).toContainText('Meeting override');
    await expect(page.getByRole('button', { name: '✕ Clear Override' })).toBeVisible();
  });
});
