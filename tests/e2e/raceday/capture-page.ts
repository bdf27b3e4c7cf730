/** The capture screen as its tests drive it: open, scan like a keyboard-wedge scanner, read the list. */
import type { Page } from '@playwright/test';
import { expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { storedFinishes, type RaceDay } from './race-day-data';

export async function openCapture(page: Page, vexo: VexoServer, day: RaceDay, raceId = day.raceId): Promise<void> {
  await page.goto(vexo.urlFor(`/meeting/${day.meetingId}/capture/${raceId}`));
  await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
}

/**
 * Opens the screen without loading the page again, as the sidebar does: a workstation keeps the
 * connection state it learned when its page loaded.
 */
export async function moveToCapture(page: Page, day: RaceDay, raceId = day.raceId): Promise<void> {
  await moveTo(page, `/meeting/${day.meetingId}/capture/${raceId}`);
  await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
}

/** Goes to another screen without loading the page again, as the sidebar's links do. */
export async function moveTo(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    history.pushState(null, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export const scanField = (page: Page) => page.getByPlaceholder(/^(🔍 Scan or type bib number…|⏱ Scan time barcode…)$/);
export const listRows = (page: Page) => page.getByRole('table', { name: 'Finishers' }).getByRole('rowgroup').last().getByRole('row');
export const row = (page: Page, place: number) => listRows(page).filter({ has: page.getByRole('cell', { name: String(place), exact: true }) });

/**
 * Types into the scan field the way a keyboard-wedge scanner does: the characters, then Enter,
 * stamped as one burst, so that a loaded machine's slow delivery cannot split it into a person's
 * keys and a shorter scan.
 */
export async function scan(page: Page, text: string): Promise<void> {
  await scanField(page).focus();
  await scanBurst(page, text);
}

const KEY_CODES: Record<string, { code: string; keyCode: number }> = {
  ':': { code: 'Semicolon', keyCode: 186 },
  '.': { code: 'Period', keyCode: 190 },
  ' ': { code: 'Space', keyCode: 32 },
  '\n': { code: 'Enter', keyCode: 13 },
};

/**
 * A keyboard-wedge scanner's burst, wherever the focus is: each character and then Enter, stamped
 * `gapMs` apart as a scanner's keys arrive, whatever the time this machine takes to deliver them.
 */
export async function scanBurst(page: Page, label: string, gapMs = 2): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const start = Date.now() / 1000;
  try {
    for (const [index, char] of [...label, '\n'].entries()) {
      const letter = /^[a-z]$/i.test(char) ? { code: `Key${char.toUpperCase()}`, keyCode: char.toUpperCase().charCodeAt(0) } : null;
      const known = KEY_CODES[char] ?? letter ?? { code: `Digit${char}`, keyCode: char.charCodeAt(0) };
      const key = char === '\n' ? 'Enter' : char;
      const text = char === '\n' ? '\r' : char;
      const timestamp = start + (index * gapMs) / 1000;
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code: known.code, windowsVirtualKeyCode: known.keyCode, text, timestamp });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: known.code, windowsVirtualKeyCode: known.keyCode, timestamp });
    }
  } finally {
    await cdp.detach();
  }
}

/** The screen's own confirmation box. */
export const confirmBox = (page: Page) => page.getByRole('alertdialog');

/** Answers the open confirmation box with its Yes or Cancel button; resolves the question it asked. */
export async function answerBox(page: Page, yes: boolean): Promise<string> {
  const box = confirmBox(page);
  await expect(box).toBeVisible();
  const question = await box.locator('p').first().innerText();
  await box.getByRole('button', { name: yes ? 'Yes' : 'Cancel', exact: true }).click();
  await expect(box).toHaveCount(0);
  return question;
}

export const bibsInOrder = async (vexo: VexoServer, raceId: number) => (await storedFinishes(vexo, raceId)).map((f) => [f.place, f.bib]);

/**
 * Keeps every notification the page shows, in order, also those whose timer has already ended;
 * read them with `shownToasts`.
 */
export async function recordToasts(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node instanceof HTMLElement && node.getAttribute('role') === 'status') seen.push(node.innerText.replace(/^\S+\s+/, ''));
    }).observe(document.body, { childList: true, subtree: true });
  });
}

export const shownToasts = (page: Page) => page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);
