import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { seedCentre } from './centre-data';
import { capturePrints, printedDocuments } from './printed';
import { insertMeeting, openInApp, sql } from './print-data';

async function openCentre(page: Page, url: string): Promise<void> {
  await page.goto(url);
  await expect(page.getByRole('tab', { name: '📋 Programme' })).toBeVisible();
}

test.describe('print centre', () => {
  test('opens on the programme of the meeting, in running order, under a header that stays put', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    const logo = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"/>').toString('base64');
    await sql(vexo, 'UPDATE meetings SET logo = ? WHERE id = ?', [logo, meetingId]);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));

    await expect(page.getByRole('heading', { name: 'Spring XC' })).toBeVisible();
    await expect(page.locator('.centre-head img')).toHaveAttribute('src', logo);
    await expect(page.getByText('📅 2025-03-15')).toBeVisible();
    await expect(page.getByText('📍 Riverside Fields')).toBeVisible();
    await expect(page.getByRole('tab', { name: '📋 Programme' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByRole('heading', { name: 'Programme of the Day' })).toBeVisible();
    const rows = await page.locator('tbody tr').evaluateAll((all) => all.map((row) => [...row.children].map((c) => (c as HTMLElement).innerText)));
    expect(rows).toEqual([
      ['1', '09:00', 'Girls U11/U13', 'Women · U11/ U13 · 2.5km', '1'],
      ['2', '10:00', 'Boys U15', 'Men · U15 · 4km', '0'],
      ['3', '—', 'Open 3km', '3km', '8'],
    ]);
    await expect(page.locator('.centre-head')).toHaveCSS('position', 'sticky');

    await page.getByRole('button', { name: '🖨 Print Programme' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    const [html] = await printedDocuments(page);
    const printed = await page.evaluate((markup) => {
      const doc = new DOMParser().parseFromString(markup, 'text/html');
      return {
        meta: doc.querySelector('.meta')!.textContent,
        headings: [...doc.querySelectorAll('th')].map((th) => th.textContent),
        logo: doc.querySelectorAll('img').length,
      };
    }, html);
    expect(printed).toEqual({
      meta: '📅 2025-03-15 \u00a0\u00a0 📍 Riverside Fields',
      headings: ['#', 'Time', 'Race', 'Category / Distance', 'Entries'],
      // The print centre's programme carries no logo.
      logo: 0,
    });

    await page.getByRole('button', { name: '← Meeting' }).click();
    await expect(page).toHaveURL(new RegExp(`/meeting/${meetingId}$`));
  });

  test('without races every view says so and nothing can be printed', async ({ readyPage: page, vexo }) => {
    const meetingId = await insertMeeting(vexo);
    await openCentre(page, vexo.urlFor(`/meeting/${meetingId}/print`));
    await expect(page.getByText('No races added to this meeting yet.')).toBeVisible();
    await expect(page.getByRole('button', { name: '🖨 Print Programme' })).toBeDisabled();
    await page.getByRole('tab', { name: '🏷 Labels' }).click();
    await expect(page.getByRole('button', { name: '🖨 Print Labels' })).toBeDisabled();
    await expect(page.getByText('0 labels will be printed.')).toBeVisible();
    await page.getByRole('tab', { name: '📄 Sheets' }).click();
    await expect(page.getByText('No races added to this meeting yet.')).toBeVisible();
    await expect(page.getByRole('button', { name: '🖨 Print All Sheets' })).toBeDisabled();
  });

  test('"Meeting not found" for a meeting that does not exist', async ({ readyPage: page, vexo }) => {
    await page.goto(vexo.urlFor('/meeting/404/print'));
    await expect(page.getByText('Meeting not found')).toBeVisible();
    await expect(page.getByRole('tab')).toHaveCount(0);
  });

  test('a failed load says "Load error: " and shows what it read', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    // Opened from inside the interface, so no fresh start recreates the table.
    await sql(vexo, 'DROP TABLE race_entries');
    await openInApp(page, `/meeting/${meetingId}/print`);
    await expect(page.getByText('Load error: no such table: race_entries')).toBeVisible();
    await expect(page.getByRole('heading', { name: 'Spring XC' })).toBeVisible();
    await expect(page.getByText('No races added to this meeting yet.')).toBeVisible();
    await page.getByRole('tab', { name: '🏷 Labels' }).click();
    await expect(page.getByText('8 labels will be printed.')).toBeVisible();
  });
});
