/**
 * Captures what the interface prints. `printHtmlDocument` loads each document into a hidden frame
 * and calls its print (or the document calls print itself); in the test browser every frame's
 * print is replaced before the document runs, and reports the printed document's markup instead.
 * `failPrints` makes every print call throw instead, as a print with no printer would.
 */
import type { Page } from '@playwright/test';

declare global {
  interface Window {
    __printed?: string[];
  }
}

export async function capturePrints(page: Page, { failPrints = false } = {}): Promise<void> {
  await page.addInitScript((fail) => {
    if (window === window.top) {
      window.__printed = [];
      return;
    }
    window.print = () => {
      if (fail) throw new Error('no printer attached');
      window.top!.__printed!.push(document.documentElement.outerHTML);
    };
  }, failPrints);
}

/** The documents printed so far, oldest first. */
export function printedDocuments(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__printed ?? []);
}

/** Frames the interface has attached for printing. */
export function printFrames(page: Page): Promise<number> {
  return page.locator('body > iframe').count();
}
