/**
 * The Playwright fixture for every screen test:
 *
 *   import { test, expect } from './fixtures';
 *   test('shows the brand', async ({ page, vexo }) => { … });
 *
 * - `vexo`: a fresh `vexo --serve` for this test alone, with its own empty configuration folder
 *   and database (tests/support/vexo-server.ts: url, origin, key, appDir, urlFor, invoke, post,
 *   stderr). It is stopped after the test. test.use({ vexoOptions: … }) starts it with other
 *   options, such as a small disk of its own.
 * - `page`: a new page, already open at the interface's start page (the printed address with its
 *   key), loaded, with the test's viewport. The pages of a worker share one browser context (a
 *   new context costs more than a new page); each test's program has an origin of its own, so
 *   nothing a page stores carries over, and every page of the context is closed after the test.
 *   A page's clock belongs to its context: a test that installs page.clock runs with
 *   test.use({ ownContext: true }), or its stopped timers would stay for the worker's later tests.
 *   The page drops the key from its address, so to start on another path open
 *   `vexo.urlFor('/path')` (a reload or a bare page.goto(path) has no key). Navigation inside the
 *   interface keeps it.
 * - `readyPage`: that page once the interface has set its database up and shown the meeting list
 *   (whenReady in support/app-data.ts): where a test starts that writes its rows straight into
 *   the database. `async ({ readyPage: page, vexo }) => …` keeps the name `page`.
 * - Dialogs are real browser dialogs: the page's confirm and alert, and the dialog bridge's
 *   message/ask/confirm, show Chromium's own dialog. Playwright dismisses dialogs nobody handles
 *   (confirm answers false); answer one with page.once('dialog', (d) => d.accept()).
 * - "plugin:dialog|open" shows a file input: await page.waitForEvent('filechooser') around the
 *   click that opens it, then chooser.setFiles(…); the call answers the stored file's path, which
 *   "plugin:fs|read_text_file" then reads. A file chooser needs a real click (user activation).
 * - Call the native side from the page with
 *   page.evaluate(([c, a]) => window.__VEXO_INVOKE__!(c, a), ['get_network_status', {}]).
 * - The binary is $VEXO_BIN, else <repo>/build/vexo.
 */
import { test as base, expect, type BrowserContext, type Page } from '@playwright/test';
import { startVexoServer, type StartOptions, type VexoServer } from '../support/vexo-server';
import { whenReady } from './support/app-data';

export const test = base.extend<
  { vexo: VexoServer; vexoStarting: Promise<VexoServer>; vexoOptions: StartOptions; ownContext: boolean; readyPage: Page },
  { sharedContext: BrowserContext }
>({
  ownContext: [false, { option: true }],
  vexoOptions: [{}, { option: true }],
  sharedContext: [
    async ({ browser }, use) => {
      const context = await browser.newContext();
      await use(context);
      await context.close();
    },
    { scope: 'worker' },
  ],
  // The program starts while the browser opens the test's page. A suite that starts it otherwise
  // overrides this one; `vexo` and `page` both take theirs from it.
  vexoStarting: async ({ vexoOptions }, use) => {
    const starting = startVexoServer(vexoOptions);
    try {
      await use(starting);
    } finally {
      await starting.then(
        (server) => server.stop(),
        () => {},
      );
    }
  },
  vexo: async ({ vexoStarting }, use) => {
    await use(await vexoStarting);
  },
  page: async ({ vexoStarting, sharedContext, ownContext, browser, viewport }, use) => {
    const context = ownContext ? await browser.newContext() : sharedContext;
    const page = await context.newPage();
    try {
      if (viewport) await page.setViewportSize(viewport);
      await page.goto((await vexoStarting).url);
      await use(page);
    } finally {
      if (ownContext) await context.close();
      else await Promise.all(context.pages().map((open) => open.close()));
    }
  },
  readyPage: async ({ page, vexo }, use) => {
    await whenReady(page, vexo);
    await use(page);
  },
});

export { expect };
