/**
 * The Playwright fixture for every screen test:
 *
 *   import { test, expect } from './fixtures';
 *   test('shows the brand', async ({ page, vexo }) => { … });
 *
 * - `vexo`: a fresh `vexo --serve` for this test alone, with its own empty configuration folder
 *   and database (tests/support/vexo-server.ts: url, origin, key, appDir, urlFor, invoke, post,
 *   stderr). It is stopped after the test.
 * - `page`: already open at the interface's start page (the printed address with its key), loaded.
 *   The page drops the key from its address, so to start on another path open
 *   `vexo.urlFor('/path')` (a reload or a bare page.goto(path) has no key). Navigation inside the
 *   interface keeps it.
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
import { test as base, expect } from '@playwright/test';
import { startVexoServer, type VexoServer } from '../support/vexo-server';

export const test = base.extend<{ vexo: VexoServer }>({
  vexo: async ({}, use) => {
    const server = await startVexoServer();
    try {
      await use(server);
    } finally {
      await server.stop();
    }
  },
  page: async ({ page, vexo }, use) => {
    await page.goto(vexo.url);
    await use(page);
  },
});

export { expect };
