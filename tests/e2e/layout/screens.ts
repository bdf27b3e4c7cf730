/**
 * Every screen of the program, each with the way a user reaches it on the long-names meeting and
 * what shows once it is there.
 */
import { expect, type Locator, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { reopen } from '../support/app-data';
import { LONG_RACE, MEETING_NAME, openSetup, type LongMeeting } from './long-names';

export type Screen = {
  name: string;
  show: (page: Page, vexo: VexoServer, m: LongMeeting) => Promise<void>;
  /** The people's names the screen lists, each of which must be wide enough to read. */
  names?: (page: Page) => Locator;
};

const athleteNames = (page: Page) => page.getByRole('region', { name: 'Athletes' }).locator('tbody .name-cell');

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

export const SCREENS: Screen[] = [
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
    names: athleteNames,
  },
  {
    name: 'unassigned-athletes',
    show: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      await page.getByRole('region', { name: 'Teams' }).getByText('· Unassigned').click();
      await expect(page.getByRole('region', { name: 'Athletes' }).getByRole('row')).toHaveCount(2);
    },
    names: athleteNames,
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
