import { defineConfig } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './tests/support/chromium-flags';

// Screens are tested in Debian's Chromium against `vexo --serve` (tests/e2e/fixtures.ts starts
// one per test). Chromium is told not to reach for the network on its own.
export default defineConfig({
  testDir: 'tests/e2e',
  outputDir: 'build/e2e-results',
  timeout: 30_000,
  expect: { timeout: 5_000 },
  fullyParallel: true,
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
