/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

export default defineConfig({
  root: 'ui',
  base: '/',
  plugins: [svelte({ configFile: fileURLToPath(new URL('./svelte.config.js', import.meta.url)) })],
  build: {
    outDir: process.env.VEXO_UI_OUT ?? '../build/ui',
    emptyOutDir: true,
    assetsDir: '_app',
    target: 'es2022',
    // Fonts and images stay separate files: the asset table compresses each itself.
    assetsInlineLimit: 0,
  },
  server: { port: 1420, strictPort: true },
  // Plain `*.test.ts` are pure Node tests; `*.native.test.ts` run against a real `vexo --serve`,
  // one per test file (tests/support/native-bridge-setup.ts).
  test: {
    root: '.',
    environment: 'node',
    // Limits for a test that hangs: a busy machine transforms and imports a file's module graph
    // many times slower than an idle one, which a fresh graph per test (vi.resetModules) repeats.
    testTimeout: 20_000,
    hookTimeout: 30_000,
    projects: [
      {
        extends: true,
        test: { name: 'unit', include: ['ui/**/*.test.ts'], exclude: ['ui/**/*.native.test.ts'] },
      },
      {
        extends: true,
        test: {
          name: 'native',
          include: ['ui/**/*.native.test.ts'],
          setupFiles: ['tests/support/native-bridge-setup.ts'],
        },
      },
    ],
  },
});
