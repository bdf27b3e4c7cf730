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
});
