import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { build, type Rolldown } from 'vite';
import { test, expect } from '../fixtures';

// The clock installed here is the browser context's, so these tests have one of their own.
test.use({ ownContext: true });

type Harness = {
  printHtmlDocument(html: string, options?: { selfPrinting?: boolean; reportFailure?: boolean }): void;
  notifications(): string[];
};
declare global {
  interface Window {
    printHarness: Harness;
    printCalls: string[];
  }
}

let harness = '';

test.beforeAll(async () => {
  const here = dirname(fileURLToPath(import.meta.url));
  const result = (await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: join(here, 'print-harness.ts'), formats: ['iife'], name: 'printHarness', fileName: 'harness' },
    },
  })) as Rolldown.RolldownOutput | Rolldown.RolldownOutput[];
  harness = (Array.isArray(result) ? result[0] : result).output[0].code;
});

async function loadHarness(page: Page) {
  await page.addScriptTag({ content: harness });
  await page.evaluate(() => {
    window.printCalls = [];
    window.addEventListener('message', (event) => window.printCalls.push(String(event.data)));
  });
}

/** A document whose print reports to the page instead of opening a dialog (or fails). */
function documentWhosePrint(behaviour: 'records' | 'throws', { printsItself = false } = {}) {
  const print =
    behaviour === 'records'
      ? "window.print = () => parent.postMessage('printed:' + document.title, '*');"
      : "window.print = () => { throw new Error('no printer attached'); };";
  const self = printsItself ? "addEventListener('load', () => print());" : '';
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Programme</title><script>${print}${self}</script></head><body>x</body></html>`;
}

const frames = (page: Page) => page.locator('body > iframe');

async function framesLoaded(page: Page, n: number) {
  await expect(frames(page)).toHaveCount(n);
  await expect
    .poll(() => frames(page).evaluateAll((all) => all.every((f) => (f as HTMLIFrameElement).contentDocument?.readyState === 'complete')))
    .toBe(true);
}

test('prints the document from an invisible frame as soon as it has loaded', async ({ page }) => {
  await loadHarness(page);
  await page.evaluate((html) => window.printHarness.printHtmlDocument(html), documentWhosePrint('records'));

  await expect.poll(() => page.evaluate(() => window.printCalls)).toEqual(['printed:Programme']);
  const frame = frames(page);
  await expect(frame).toHaveAttribute('style', 'position:fixed;width:0;height:0;border:none;opacity:0;pointer-events:none;');
  await expect(frame).toHaveAttribute('src', /^blob:/);
  expect(await page.evaluate(() => document.body.lastElementChild?.tagName)).toBe('IFRAME');
});

test('a self-printing document is printed by itself, once', async ({ page }) => {
  await loadHarness(page);
  await page.evaluate(
    (html) => window.printHarness.printHtmlDocument(html, { selfPrinting: true }),
    documentWhosePrint('records', { printsItself: true }),
  );
  await framesLoaded(page, 1);
  await expect.poll(() => page.evaluate(() => window.printCalls)).toEqual(['printed:Programme']);

  await page.evaluate((html) => window.printHarness.printHtmlDocument(html, { selfPrinting: true }), documentWhosePrint('records'));
  await framesLoaded(page, 2);
  expect(await page.evaluate(() => window.printCalls)).toEqual(['printed:Programme']);
});

test('a failed print is reported as "Print failed: " unless reporting is off', async ({ page }) => {
  await loadHarness(page);
  await page.evaluate((html) => window.printHarness.printHtmlDocument(html, { reportFailure: false }), documentWhosePrint('throws'));
  await framesLoaded(page, 1);
  expect(await page.evaluate(() => window.printHarness.notifications())).toEqual([]);

  await page.evaluate((html) => window.printHarness.printHtmlDocument(html), documentWhosePrint('throws'));
  await expect.poll(() => page.evaluate(() => window.printHarness.notifications())).toEqual(['error: Print failed: no printer attached']);
});

test('every frame and its address live exactly 60 000 ms', async ({ page }) => {
  await page.clock.install();
  await loadHarness(page);
  await page.clock.pauseAt(Date.now() + 1000);
  const html = documentWhosePrint('records');
  await page.evaluate((doc) => window.printHarness.printHtmlDocument(doc), html);
  await page.clock.runFor(1000);
  await page.evaluate((doc) => window.printHarness.printHtmlDocument(doc), html);
  await framesLoaded(page, 2);
  const [first, second] = await frames(page).evaluateAll((all) => all.map((f) => (f as HTMLIFrameElement).src));
  const fetchable = (url: string) =>
    page.evaluate(
      (u) =>
        fetch(u).then(
          () => true,
          () => false,
        ),
      url,
    );
  expect(await fetchable(first)).toBe(true);

  await page.clock.runFor(58_999);
  await expect(frames(page)).toHaveCount(2);
  await page.clock.runFor(1);
  await expect(frames(page)).toHaveCount(1);
  expect(await fetchable(first)).toBe(false);
  expect(await fetchable(second)).toBe(true);
  await page.clock.runFor(1000);
  await expect(frames(page)).toHaveCount(0);
  expect(await fetchable(second)).toBe(false);
});
