/**
 * Every screen and every dialog, on a meeting with long names, at the window's start, minimum and
 * maximum size: nothing may reach sideways out of the window or scroll sideways, and every dialog
 * keeps its buttons in view. The screenshots stay in the test's output folder for a look.
 */
import type { Page, TestInfo } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { reopen } from '../support/app-data';
import { DIALOGS, openDialog } from './dialogs';
import { dialogButtonsOutside, sidewaysFaults } from './layout-checks';
import { LONG_RACE, MEETING_NAME, openSetup, seedLongMeeting, type LongMeeting } from './long-names';

const SIZES = [
  { name: 'start', width: 1000, height: 680 },
  { name: 'minimum', width: 800, height: 560 },
  { name: 'maximum', width: 1440, height: 960 },
];

type Screen = { name: string; show: (page: Page, vexo: VexoServer, m: LongMeeting) => Promise<void> };

const heading = (page: Page, name: string) => page.getByRole('heading', { name, exact: true }).first();

async function setupView(page: Page, vexo: VexoServer, m: LongMeeting, entry: string, title: string): Promise<void> {
  await openSetup(page, vexo, m.meetingId);
  await page.getByRole('complementary').getByRole('button', { name: entry, exact: true }).click();
  await expect(heading(page, title)).toBeVisible();
}

async function resultsTab(page: Page, vexo: VexoServer, m: LongMeeting, tab: RegExp): Promise<void> {
  await reopen(page, vexo, `/meeting/${m.meetingId}/results/${m.raceId}`);
  await expect(heading(page, LONG_RACE)).toBeVisible();
  await page.getByRole('tab', { name: tab }).click();
  await expect(page.getByRole('tabpanel')).toBeVisible();
}

async function printView(page: Page, vexo: VexoServer, m: LongMeeting, tab: string, title: string): Promise<void> {
  await reopen(page, vexo, `/meeting/${m.meetingId}/print`);
  await page.getByRole('tab', { name: tab }).click();
  await expect(heading(page, title)).toBeVisible();
}

const SCREENS: Screen[] = [
  {
    name: 'meetings',
    show: async (page, vexo) => {
      await reopen(page, vexo, '/');
      await expect(page.getByRole('article', { name: MEETING_NAME, exact: true })).toBeVisible();
    },
  },
  {
    name: 'archive',
    show: async (page, vexo) => {
      await reopen(page, vexo, '/archive');
      await expect(page.getByText('1 archived meeting', { exact: true })).toBeVisible();
    },
  },
  {
    name: 'athletes',
    show: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      await expect(page.getByRole('region', { name: 'Athletes' }).getByRole('row')).toHaveCount(4);
    },
  },
  {
    name: 'unassigned-athletes',
    show: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      await page.getByRole('region', { name: 'Teams' }).getByText('· Unassigned').click();
      await expect(page.getByRole('region', { name: 'Athletes' }).getByRole('row')).toHaveCount(2);
    },
  },
  { name: 'races', show: (page, vexo, m) => setupView(page, vexo, m, 'Races', LONG_RACE) },
  { name: 'meeting-settings', show: (page, vexo, m) => setupView(page, vexo, m, 'Settings', '⚙ Meeting Settings') },
  { name: 'import', show: (page, vexo, m) => setupView(page, vexo, m, 'Import', '📥 Import Athletes') },
  {
    name: 'race-picker',
    show: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      await page.getByRole('button', { name: 'Pick race' }).first().click();
      await expect(page.getByRole('region', { name: 'Select Race' })).toBeInViewport({ ratio: 1 });
    },
  },
  {
    name: 'capture',
    show: async (page, vexo, m) => {
      await reopen(page, vexo, `/meeting/${m.meetingId}/capture/${m.raceId}`);
      await expect(page.getByRole('button', { name: '＋ Assign' })).toBeVisible();
    },
  },
  { name: 'results', show: (page, vexo, m) => resultsTab(page, vexo, m, /Results/) },
  { name: 'teams', show: (page, vexo, m) => resultsTab(page, vexo, m, /Teams/) },
  { name: 'by-team', show: (page, vexo, m) => resultsTab(page, vexo, m, /By Team/) },
  { name: 'print-programme', show: (page, vexo, m) => printView(page, vexo, m, '📋 Programme', 'Programme of the Day') },
  { name: 'print-labels', show: (page, vexo, m) => printView(page, vexo, m, '🏷 Labels', 'Athlete Barcodes Labels') },
  { name: 'print-sheets', show: (page, vexo, m) => printView(page, vexo, m, '📄 Sheets', 'Label Collecting Sheets') },
  {
    name: 'programme',
    show: async (page, vexo, m) => {
      await reopen(page, vexo, `/meeting/${m.meetingId}/program`);
      await expect(page.getByText(LONG_RACE).first()).toBeVisible();
    },
  },
  {
    name: 'settings',
    show: async (page, vexo) => {
      await reopen(page, vexo, '/settings');
      await expect(heading(page, '⚙ Global Settings')).toBeVisible();
    },
  },
  {
    name: 'about',
    show: async (page, vexo) => {
      await reopen(page, vexo, '/about');
      await expect(heading(page, 'ℹ️ About VEXO')).toBeVisible();
    },
  },
  {
    name: 'not-found',
    show: async (page, vexo) => {
      await reopen(page, vexo, '/nowhere');
      await expect(heading(page, '404')).toBeVisible();
    },
  },
];

async function keepScreenshot(page: Page, testInfo: TestInfo, name: string): Promise<void> {
  await page.screenshot({ path: testInfo.outputPath(`${name}.png`) });
}

// The set-up page's two columns leave the athletes table less room than its columns need in a
// small window; there the table scrolls sideways inside its panel, as it always has.
const NARROW_TABLE = '.athletes-panel .table-scroll';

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
        const allowed = size.width < 1440 ? NARROW_TABLE : '';
        expect(await sidewaysFaults(page.locator('body'), allowed)).toEqual([]);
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
