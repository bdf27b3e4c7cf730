import { defineConfig } from '@playwright/test';
import base from '../../playwright.config';

// The capture benchmark drives the real screen in Debian's Chromium against `vexo --serve`.
export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: '*.bench.ts',
  outputDir: '../../build/bench-results',
  timeout: 180_000,
  fullyParallel: false,
  workers: 1,
  // A trace snapshots the whole page around every key it types, which costs more than the page's
  // own work on a list of a thousand rows and would be measured in its place.
  use: { ...base.use, trace: 'off' },
});
