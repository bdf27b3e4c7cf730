/**
 * axe-core over every screen and every dialog, on the long-names meeting: no rule may fail, but
 * for the contrast of text drawn in one of the theme's own pairs of palette colours, which the
 * theme prescribes as they are.
 */
import AxeBuilder from '@axe-core/playwright';
import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { insertMeeting, insertRace, reopen, whenReady } from '../support/app-data';
import { DIALOGS, openDialog } from './dialogs';
import { seedLongMeeting } from './long-names';
import { SCREENS } from './screens';
import { isPalettePair } from './palette-pairs';

type ContrastData = { fgColor?: string; bgColor?: string; contrastRatio?: number; fontSize?: string; fontWeight?: string };

/** Every failing node of every rule, but the contrast of a palette pair, as "rule: element — why". */
async function axeFaults(page: Page): Promise<string[]> {
  const results = await new AxeBuilder({ page }).analyze();
  const faults: string[] = [];
  for (const violation of results.violations) {
    for (const node of violation.nodes) {
      const data = (node.any[0]?.data ?? {}) as ContrastData;
      if (violation.id === 'color-contrast' && isPalettePair(data.fgColor, data.bgColor)) continue;
      const colours =
        violation.id === 'color-contrast'
          ? ` (${data.fgColor} on ${data.bgColor}, ${data.contrastRatio}:1, ${data.fontSize} ${data.fontWeight})`
          : '';
      faults.push(`${violation.id}: ${node.target.join(' ')}${colours} — ${node.failureSummary?.replace(/\s+/g, ' ') ?? violation.help}`);
    }
  }
  return faults;
}

test.describe('axe finds nothing of the program’s own', () => {
  // The long-names meeting holds a 10,000-character name, which every rule reads.
  test.describe.configure({ timeout: 90_000 });

  for (const screen of SCREENS) {
    test(`the ${screen.name} screen`, async ({ page, vexo }) => {
      await whenReady(page, vexo);
      const m = await seedLongMeeting(vexo);
      await screen.show(page, vexo, m);
      expect(await axeFaults(page)).toEqual([]);
    });
  }

  // What a screen shows before it has anything to list.
  const EMPTY: { name: string; path: (meetingId: number, raceId: number) => string; view?: string; shows: string }[] = [
    { name: 'meetings', path: () => '/', shows: 'No meetings yet' },
    { name: 'archive', path: () => '/archive', shows: 'No archived meetings' },
    { name: 'athletes', path: (m) => `/meeting/${m}`, shows: 'No teams yet' },
    { name: 'races', path: (m) => `/meeting/${m}`, view: 'Races', shows: 'No races yet' },
    { name: 'results', path: (m, r) => `/meeting/${m}/results/${r}`, shows: 'No results yet' },
  ];
  async function emptyMeeting(vexo: VexoServer, withRace: boolean): Promise<[number, number]> {
    const meetingId = await insertMeeting(vexo);
    return [meetingId, withRace ? await insertRace(vexo, meetingId, { name: 'Open 5 km' }) : 0];
  }

  for (const e of EMPTY) {
    test(`the empty ${e.name} screen`, async ({ page, vexo }) => {
      await whenReady(page, vexo);
      const [meetingId, raceId] = e.name === 'meetings' ? [0, 0] : await emptyMeeting(vexo, e.name === 'results');
      await reopen(page, vexo, e.path(meetingId, raceId));
      if (e.view) await page.getByRole('complementary').getByRole('button', { name: e.view, exact: true }).click();
      await expect(page.getByText(e.shows, { exact: true })).toBeVisible();
      expect(await axeFaults(page)).toEqual([]);
    });
  }

  for (const c of DIALOGS) {
    test(`the ${c.name} dialog`, async ({ page, vexo }) => {
      await whenReady(page, vexo);
      const m = await seedLongMeeting(vexo);
      await openDialog(page, vexo, m, c);
      expect(await axeFaults(page)).toEqual([]);
    });
  }
});
