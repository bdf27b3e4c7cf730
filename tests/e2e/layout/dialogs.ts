/**
 * Every modal dialog of the program, each with the way a user opens it on the long-names meeting
 * and the control that should hold the focus once it is open.
 */
import { expect, type Locator, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { reopen } from '../support/app-data';
import { LONG_TEAM, MEETING_NAME, openSetup, type LongMeeting } from './long-names';

export type DialogCase = {
  name: string;
  /** Opens the dialog's screen and answers the control whose activation opens the dialog. */
  screen: (page: Page, vexo: VexoServer, m: LongMeeting) => Promise<Locator>;
  dialog: (page: Page) => Locator;
  firstFocus: (dialog: Locator) => Locator;
  /** Where the focus goes when the dialog closes; by default the control that opened it. */
  returnsTo?: (page: Page) => Locator;
};

const dialog = (page: Page) => page.getByRole('dialog');
const alert = (page: Page) => page.getByRole('alertdialog');
const card = (page: Page, name: string) => page.getByRole('article', { name, exact: true });

async function meetingList(page: Page, vexo: VexoServer): Promise<void> {
  await reopen(page, vexo, '/');
  await expect(card(page, MEETING_NAME)).toBeVisible();
}

async function sidebarView(page: Page, vexo: VexoServer, m: LongMeeting, entry: string): Promise<void> {
  await openSetup(page, vexo, m.meetingId);
  await page.getByRole('complementary').getByRole('button', { name: entry, exact: true }).click();
}

// The capture screen hands the keyboard to its scan field once the race has loaded; an opener
// focused before that would lose the focus, and its Enter would go to the scan field.
async function captureScreen(page: Page, vexo: VexoServer, m: LongMeeting): Promise<void> {
  await reopen(page, vexo, `/meeting/${m.meetingId}/capture/${m.raceId}`);
  await expect(page.locator('.scan-field')).toBeFocused();
}

export const DIALOGS: DialogCase[] = [
  {
    name: 'meeting deletion',
    screen: async (page, vexo) => {
      await meetingList(page, vexo);
      return card(page, MEETING_NAME).getByRole('button', { name: '✕' });
    },
    dialog: alert,
    firstFocus: (d) => d.getByRole('button', { name: 'Cancel' }),
  },
  {
    name: 'meeting',
    screen: async (page, vexo) => {
      await meetingList(page, vexo);
      return card(page, MEETING_NAME).getByRole('button', { name: '✎ Edit' });
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Meeting Name *'),
  },
  {
    name: 'archived meeting restore',
    screen: async (page, vexo) => {
      await reopen(page, vexo, '/archive');
      return page.getByRole('button', { name: '↩ Restore' });
    },
    dialog: alert,
    firstFocus: (d) => d.getByRole('button', { name: 'Cancel' }),
  },
  {
    name: 'team',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: '+ Add' });
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Team Name *'),
  },
  {
    name: 'team editing',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: `Edit ${LONG_TEAM}`, exact: true });
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Team Name *'),
  },
  {
    name: 'team deletion',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Teams' }).getByRole('button', { name: `Delete ${LONG_TEAM}`, exact: true });
    },
    dialog: alert,
    firstFocus: (d) => d.getByRole('button', { name: 'Cancel' }),
  },
  {
    name: 'athlete',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: 'Edit' }).first();
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Team *'),
  },
  {
    name: 'athlete deletion',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: /^Delete Thandiwe/ });
    },
    dialog: alert,
    firstFocus: (d) => d.getByRole('button', { name: 'Cancel' }),
  },
  {
    name: 'import',
    screen: async (page, vexo, m) => {
      await openSetup(page, vexo, m.meetingId);
      return page.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: '📥 Import' });
    },
    dialog,
    firstFocus: (d) => d.getByRole('tab', { name: '📂 File' }),
  },
  {
    name: 'race',
    screen: async (page, vexo, m) => {
      await sidebarView(page, vexo, m, 'Races');
      return page.getByRole('button', { name: '+ Add Race' });
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Race Name *'),
  },
  {
    name: 'assign',
    screen: async (page, vexo, m) => {
      await captureScreen(page, vexo, m);
      return page.getByRole('button', { name: '＋ Assign' });
    },
    dialog,
    firstFocus: (d) => d.getByLabel('Bib Number'),
    returnsTo: (page) => page.locator('.scan-field'),
  },
  {
    name: 'capture confirmation',
    screen: async (page, vexo, m) => {
      await captureScreen(page, vexo, m);
      return page.getByRole('button', { name: '🗑 Clear' });
    },
    dialog: alert,
    firstFocus: (d) => d.getByRole('button', { name: 'Cancel' }),
    returnsTo: (page) => page.locator('.scan-field'),
  },
  {
    name: 'label specification',
    screen: async (page, vexo, m) => {
      await reopen(page, vexo, `/meeting/${m.meetingId}/print`);
      return page.getByRole('button', { name: '⚙ Edit Global Spec' });
    },
    dialog,
    firstFocus: (d) => d.getByRole('spinbutton').first(),
  },
];

/** Opens the case's dialog from the keyboard: the opener takes the focus and Enter activates it. */
export async function openDialog(page: Page, vexo: VexoServer, m: LongMeeting, c: DialogCase): Promise<Locator> {
  const opener = await c.screen(page, vexo, m);
  await opener.focus();
  await page.keyboard.press('Enter');
  await expect(c.dialog(page)).toBeVisible();
  return opener;
}
