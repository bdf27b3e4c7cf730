/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

export default defineConfig({
  root: 'ui',
  base: '/',
  plugins: [svelte()],
  build: {
    outDir: process.env.VEXO_UI_OUT ?? '../build/ui',
    emptyOutDir: true,
    assetsDir: '_app',
    target: 'es2022',
    // Fonts and images stay separate files: the asset table compresses each itself.
    assetsInlineLimit: 0,
  },
  server: { port: 1420, strictPort: true },
  test: {
    root: '.',
    include: ['ui/**/*.test.ts'],
    environment: 'node',
  },
});
