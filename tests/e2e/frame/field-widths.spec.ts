import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { newMeeting, openSetup } from '../setup/setup-data';
import { openSettings } from '../network/settings-screen';

async function box(locator: Locator): Promise<{ x: number; width: number }> {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not shown');
  return found;
}

/** The field keeps the width its screen gives it and stays inside its panel. */
async function expectWidthWithin(field: Locator, width: number, panel: Locator): Promise<void> {
  const [own, outer] = [await box(field), await box(panel)];
  expect(own.width).toBeCloseTo(width, 0);
  expect(own.x).toBeGreaterThanOrEqual(outer.x);
  expect(own.x + own.width).toBeLessThanOrEqual(outer.x + outer.width);
}

const card = (page: Page, title: string) => page.locator('section.card', { has: page.getByRole('heading', { name: title }) });

test.describe("fields keep their screen's width over the theme's full width", () => {
  for (const viewport of [
    { width: 800, height: 560 },
    { width: 1440, height: 960 },
  ]) {
    test(`at ${viewport.width} × ${viewport.height}`, async ({ page, vexo }) => {
      await page.setViewportSize(viewport);
      const meetingId = await newMeeting(page, vexo);
      await openSetup(page, vexo, meetingId);
      await page
        .getByRole('complementary')
        .getByRole('button', { name: /Settings/ })
        .click();
      const results = card(page, 'Results & Points');
      await expectWidthWithin(page.getByLabel('Team scorers'), 180, results);
      await expectWidthWithin(page.getByLabel('Points system'), 180, results);
      await expectWidthWithin(results.getByLabel('From place').first(), 80, results);

      await openSettings(page, vexo);
      const printing = page.getByRole('region', { name: 'Printing' });
      await expectWidthWithin(page.getByLabel('Default printer name'), 240, printing);
      const network = page.getByRole('region', { name: 'Network / Database Sharing' });
      await expectWidthWithin(network.getByLabel('Host Port'), 110, network);
      // A text field of a form without a width of its own still fills its row.
      await page.getByRole('complementary').getByRole('link', { name: 'Meetings' }).click();
      await page.getByRole('button', { name: '+ New Meeting' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New Meeting' });
      const name = dialog.getByLabel('Meeting Name *');
      expect((await box(name)).width).toBeCloseTo((await box(name.locator('xpath=..'))).width, 0);
    });
  }
});
