import { defineConfig } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './tests/support/chromium-flags';
import { SCREEN_TEST_WORKERS } from './tests/support/worker-counts';

// Screens are tested in Debian's Chromium against `vexo --serve` (tests/e2e/fixtures.ts starts
// one per test). Chromium is told not to reach for the network on its own.
export default defineConfig({
  testDir: 'tests/e2e',
  outputDir: 'build/e2e-results',
  // Each test has one limit, sized for its whole run (60 s, or its own test.setTimeout), and every
  // expectation waits for its state within it: a loaded machine only takes longer to get there.
  // A test takes 5 to 25 s on an idle machine; the limit leaves room for a busy one.
  timeout: 60_000,
  expect: { timeout: 0 },
  fullyParallel: true,
  workers: SCREEN_TEST_WORKERS,
  forbidOnly: !!process.env.CI,
  retries: 0,
  reporter: 'list',
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1000, height: 680 },
    launchOptions: {
      executablePath: CHROMIUM_PATH,
      args: [...CHROMIUM_ARGS],
    },
    trace: 'retain-on-failure',
    screenshot: 'only-on-failure',
  },
});
