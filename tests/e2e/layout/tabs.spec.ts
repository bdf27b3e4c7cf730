/**
 * Every row of tabs follows the usual tabs pattern: the selected tab is the row's one Tab stop,
 * the arrow keys (round the ends), Home and End move to another tab and show its panel, and Tab
 * leaves the row.
 */
import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { reopen, whenReady } from '../support/app-data';
import { LONG_RACE, openSetup, seedLongMeeting, type LongMeeting } from './long-names';

type TabsCase = {
  name: string;
  /** Opens the tabs and answers the element they are in. */
  open: (page: Page, vexo: VexoServer, m: LongMeeting) => Promise<Locator>;
  tabs: string[];
  /** What each tab's panel shows once it is selected. */
  shows: string[];
};

const CASES: TabsCase[] = [
  {
    name: 'results',
    open: async (page, vexo, m) => {
      await reopen(page, vexo, `/meeting/${m.meetingId}/results/${m.raceId}`);
      await expect(page.getByRole('heading', { name: LONG_RACE }).first()).toBeVisible();
      return page.getByRole('main');
    },
    tabs: ['🏅 Results', '👥 Teams', '📋 By Team'],
    shows: ['Place', 'Athlete Places', 'finishers'],
  },
  {
    name: 'print centre',
    open: async (page, vexo, m) => {
      await reopen(page, vexo, `/meeting/${m.meetingId}/print`);
      return page.getByRole('main');
    },
    tabs: ['📋 Programme', '🏷 Labels', '📄 Sheets'],
    shows: ['Programme of the Day', 'Athlete Barcodes Labels', 'Label Collecting Sheets'],
  },
  {
    name: 'import',
    open: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      await page.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: '📥 Import' }).click();
      return page.getByRole('dialog');
    },
    tabs: ['📂 File', '📋 Paste', '✏️ Manual'],
    shows: ['Browse…', 'Paste your data here', 'Add Athlete'],
  },
];

for (const c of CASES) {
  test(`the ${c.name} tabs answer the arrow keys, Home and End, and Tab leaves them`, async ({ page, vexo }) => {
    await whenReady(page, vexo);
    const m = await seedLongMeeting(vexo);
    const within = await c.open(page, vexo, m);
    // A tab's name may carry its count after its label.
    const tab = (i: number) => within.getByRole('tab', { name: new RegExp(`^${c.tabs[i]}( \\d+)?$`) });
    const isShown = async (i: number) => {
      await expect(tab(i)).toBeFocused();
      await expect(tab(i)).toHaveAttribute('aria-selected', 'true');
      await expect(within.getByRole('tab', { selected: true })).toHaveCount(1);
      await expect(within.getByText(c.shows[i]).or(within.getByPlaceholder(c.shows[i])).first()).toBeVisible();
    };

    await tab(0).focus();
    await isShown(0);
    for (const [key, to] of [
      ['ArrowRight', 1],
      ['ArrowRight', 2],
      ['ArrowRight', 0],
      ['ArrowLeft', 2],
      ['Home', 0],
      ['End', 2],
      ['ArrowLeft', 1],
    ] as const) {
      await page.keyboard.press(key);
      await isShown(to);
    }
    // Only the selected tab is a stop: Tab goes past the others, and Shift+Tab comes back to it.
    await expect(within.getByRole('tab').and(page.locator('[tabindex="0"]'))).toHaveCount(1);
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).not.toBe('tab');
    await page.keyboard.press('Shift+Tab');
    await expect(tab(1)).toBeFocused();
  });
}
