import { defineConfig } from '@playwright/test';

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
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
    trace: 'retain-on-failure',
    screenshot: 'only-on-failure',
  },
});
