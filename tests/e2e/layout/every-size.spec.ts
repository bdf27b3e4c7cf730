/**
 * Every screen and every dialog, on a meeting with long names, at the window's start, minimum and
 * maximum size and on a 1024 × 600 screen: nothing may reach sideways out of the window or scroll
 * sideways, names show whole or with their tooltip and wide enough to read, and every dialog keeps
 * its buttons in view. The screenshots stay in the test's output folder for a look.
 */
import type { Page, TestInfo } from '@playwright/test';
import { test, expect } from '../fixtures';
import { DIALOGS, openDialog } from './dialogs';
import { dialogButtonsOutside, sidewaysFaults } from './layout-checks';
import { seedLongMeeting } from './long-names';
import { SCREENS } from './screens';

const SIZES = [
  { name: 'start', width: 1000, height: 680 },
  { name: 'minimum', width: 800, height: 560 },
  { name: 'maximum', width: 1440, height: 960 },
  { name: 'netbook', width: 1024, height: 600 },
];

// Room for a dozen letters at the least: a name cut to three is not readable, tooltip or not.
const NAME_WIDTH = 120;

async function keepScreenshot(page: Page, testInfo: TestInfo, name: string): Promise<void> {
  await page.screenshot({ path: testInfo.outputPath(`${name}.png`) });
}

for (const size of SIZES) {
  test.describe(`${size.width} × ${size.height}`, () => {
    test.use({ viewport: { width: size.width, height: size.height } });
    // Each test walks every element of a page that holds a 10,000-character name.
    test.describe.configure({ timeout: 90_000 });

    for (const screen of SCREENS) {
      test(`the ${screen.name} screen stays inside the window`, async ({ readyPage: page, vexo }, testInfo) => {
        const m = await seedLongMeeting(vexo);
        await screen.show(page, vexo, m);
        await keepScreenshot(page, testInfo, `${size.name}-${screen.name}`);
        expect.soft(await sidewaysFaults(page.locator('body')), 'layout faults').toEqual([]);
        if (screen.names) {
          const widths = await screen.names(page).evaluateAll((names) => names.map((name) => Math.round(name.getBoundingClientRect().width)));
          expect(widths.length).toBeGreaterThan(0);
          expect
            .soft(
              widths.filter((width) => width < NAME_WIDTH),
              'names narrower than a dozen letters',
            )
            .toEqual([]);
        }
      });
    }

    for (const c of DIALOGS) {
      test(`the ${c.name} dialog keeps its buttons and its text in the window`, async ({ readyPage: page, vexo }, testInfo) => {
        const m = await seedLongMeeting(vexo);
        await openDialog(page, vexo, m, c);
        const dialog = c.dialog(page);
        await keepScreenshot(page, testInfo, `${size.name}-dialog-${c.name.replaceAll(' ', '-')}`);
        expect.soft(await dialogButtonsOutside(dialog), 'buttons outside').toEqual([]);
        expect.soft(await sidewaysFaults(dialog), 'layout faults').toEqual([]);
      });
    }
  });
}
