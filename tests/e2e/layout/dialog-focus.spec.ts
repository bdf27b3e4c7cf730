import type { Locator, Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { select } from '../support/app-data';
import { DIALOGS, openDialog } from './dialogs';
import { MEETING_NAME, seedLongMeeting } from './long-names';

/** A text naming the focused element, and whether it lies inside `box`. */
function focusedIn(box: Locator): Promise<{ inside: boolean; focused: string }> {
  return box.evaluate((el) => {
    const active = document.activeElement;
    const focused = active ? `${active.tagName} ${active.getAttribute('aria-label') ?? active.textContent?.trim().slice(0, 30)}` : 'none';
    return { inside: !!active && el.contains(active), focused };
  });
}

/** Presses `key` `times` times; the focus must stay inside `box` after every press. */
async function pressInside(page: Page, box: Locator, key: string, times: number): Promise<void> {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    const where = await focusedIn(box);
    expect(where.inside, `after ${key} #${i + 1} the focus is on ${where.focused}`).toBe(true);
  }
}

const tabStops = (box: Locator) =>
  box.evaluate(
    (el) =>
      [...el.querySelectorAll<HTMLElement>('a[href], button, input, select, textarea, [tabindex]')].filter(
        (c) => c.tabIndex >= 0 && !c.matches(':disabled') && c.getClientRects().length > 0,
      ).length,
  );

test.describe('every modal dialog owns the keyboard while it is open', () => {
  for (const c of DIALOGS) {
    test(`the ${c.name} dialog`, async ({ readyPage: page, vexo }) => {
      const m = await seedLongMeeting(vexo);
      const opener = await openDialog(page, vexo, m, c);
      const box = c.dialog(page);

      await expect(c.firstFocus(box)).toBeFocused();
      // Round the dialog and past its ends in both directions.
      const stops = await tabStops(box);
      expect(stops).toBeGreaterThan(1);
      await pressInside(page, box, 'Tab', stops + 2);
      await pressInside(page, box, 'Shift+Tab', stops + 2);

      // What is behind the dialog takes neither focus nor pointer.
      await expect(page.locator('aside:is([inert], [inert] *)')).toHaveCount(1);
      await page
        .locator('aside :is(a[href], button)')
        .first()
        .evaluate((el) => (el as HTMLElement).focus());
      expect((await focusedIn(box)).inside).toBe(true);

      await box.getByRole('button', { name: 'Cancel' }).click();
      await expect(box).toHaveCount(0);
      await expect(c.returnsTo ? c.returnsTo(page) : opener).toBeFocused();
      await expect(page.locator('[inert]')).toHaveCount(0);
    });
  }

  test('Tab never reaches another card behind a deletion question, and the question keeps its meeting', async ({ readyPage: page, vexo }) => {
    const m = await seedLongMeeting(vexo);
    const opener = await openDialog(page, vexo, m, DIALOGS[0]);
    const question = page.getByRole('alertdialog');
    await expect(question).toContainText(`Delete "${MEETING_NAME}"? This cannot be undone.`);

    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab');
      await expect(question.getByRole('button', { name: /Cancel|Delete/ }).and(page.locator(':focus'))).toHaveCount(1);
    }
    // Enter on the focused Cancel cancels, and so does Escape, wherever the focus is.
    await question.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Enter');
    await expect(question).toHaveCount(0);
    await expect(opener).toBeFocused();
    await page.keyboard.press('Enter');
    await question.getByRole('button', { name: /Delete/ }).focus();
    await page.keyboard.press('Escape');
    await expect(question).toHaveCount(0);
    await expect(opener).toBeFocused();
    await expect(page.getByRole('article', { name: MEETING_NAME, exact: true })).toBeVisible();
  });
});

/** What the meeting file holds, to tell that closing a dialog changed nothing. */
const holdings = (vexo: VexoServer) =>
  select(
    vexo,
    `SELECT (SELECT group_concat(name || status, '|') FROM meetings) AS meetings,
            (SELECT group_concat(name || short_code, '|') FROM teams) AS teams,
            (SELECT group_concat(first_name || last_name || COALESCE(bib_number, ''), '|') FROM athletes) AS athletes,
            (SELECT group_concat(name || COALESCE(start_time, ''), '|') FROM races) AS races,
            (SELECT count(*) FROM race_entries) AS entries,
            (SELECT count(*) FROM finishes) AS finishes,
            (SELECT count(*) FROM settings) AS settings`,
  );

test.describe('Escape closes every dialog as its Cancel does', () => {
  for (const c of DIALOGS) {
    test(`the ${c.name} dialog`, async ({ readyPage: page, vexo }) => {
      const m = await seedLongMeeting(vexo);
      const opener = await openDialog(page, vexo, m, c);
      const box = c.dialog(page);
      const before = await holdings(vexo);
      // What was typed goes with the dialog.
      if (await c.firstFocus(box).evaluate((el) => el instanceof HTMLInputElement && el.type === 'text')) await page.keyboard.type('changed');
      await page.keyboard.press('Escape');
      await expect(box).toHaveCount(0);
      await expect(c.returnsTo ? c.returnsTo(page) : opener).toBeFocused();
      await expect(page.locator('[inert]')).toHaveCount(0);
      expect(await holdings(vexo)).toEqual(before);
    });
  }
});
