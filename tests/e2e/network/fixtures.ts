/**
 * The screen fixture for the network tests: every program started here scans only a loopback
 * subnet of its own when asked to discover hosts, so no test can probe a real network.
 *
 *   import { test, expect } from './fixtures';
 *   test('…', async ({ page, vexo, discovery, startProgram }) => { … });
 *
 * - `discovery`: the subnet ("127.<a>.<b>") the programs scan, and `listen(n)`, which puts a
 *   listener on <subnet>.<n> at the discovery port until it is closed or the test ends.
 * - `startProgram(env?)`: a further program with a folder of its own and a page on it in a browser
 *   context of its own, with `env` added to its environment; both end with the test.
 */
import type { Page } from '@playwright/test';
import { createServer, type Server } from 'node:net';
import { test as base, expect } from '../fixtures';
import { startVexoServer, type VexoServer } from '../../support/vexo-server';

const DISCOVERY_PORT = 5900;

export type Listener = { address: string; close: () => Promise<void> };
export type Discovery = { subnet: string; listen: (hostNumber: number) => Promise<Listener> };
export type Program = { vexo: VexoServer; page: Page };

function close(server: Server): Promise<void> {
  return new Promise((done) => (server.listening ? server.close(() => done()) : done()));
}

function discoveryEnv(subnet: string): Record<string, string> {
  return { VEXO_DISCOVERY_SUBNETS: subnet };
}

export const test = base.extend<{ discovery: Discovery; startProgram: (env?: Record<string, string>) => Promise<Program> }>({
  discovery: async ({}, use, testInfo) => {
    // A subnet per test, so listeners of tests running side by side never meet.
    const subnet = `127.${100 + (testInfo.workerIndex % 150)}.${1 + Math.floor(Math.random() * 254)}`;
    const servers: Server[] = [];
    await use({
      subnet,
      listen: (hostNumber) =>
        new Promise((resolve, reject) => {
          const address = `${subnet}.${hostNumber}`;
          const server = createServer((socket) => socket.destroy());
          servers.push(server);
          server.once('error', reject);
          server.listen(DISCOVERY_PORT, address, () => resolve({ address, close: () => close(server) }));
        }),
    });
    await Promise.all(servers.map(close));
  },
  vexoStarting: async ({ discovery }, use) => {
    const starting = startVexoServer({ env: discoveryEnv(discovery.subnet) });
    try {
      await use(starting);
    } finally {
      await starting.then(
        (server) => server.stop(),
        () => {},
      );
    }
  },
  startProgram: async ({ browser, discovery }, use) => {
    const started: { vexo: VexoServer; close: () => Promise<void> }[] = [];
    await use(async (env = {}) => {
      const vexo = await startVexoServer({ env: { ...discoveryEnv(discovery.subnet), ...env } });
      const context = await browser.newContext();
      started.push({ vexo, close: () => context.close() });
      const page = await context.newPage();
      await page.goto(vexo.url);
      return { vexo, page };
    });
    for (const program of started) {
      await program.close();
      await program.vexo.stop();
    }
  },
});

export { expect };
