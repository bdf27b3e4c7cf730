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
 * - `connectedPair`: the test's own program (`readyPage`, `vexo`) made host, and a further program
 *   its workstation, connected over loopback through their settings screens (share-database.ts):
 *   the workstation, the host's port, and the relay between them when there is one. Each page is
 *   left on its settings screen. test.use({ pairOptions: … }) puts the host on a port it can be
 *   started again on (`restartable`), or the workstation behind a relay (host-relay.ts) that ends
 *   with the test (`throughRelay`).
 */
import type { Page } from '@playwright/test';
import { createServer, type Server } from 'node:net';
import { test as base, expect } from '../fixtures';
import { startVexoServer, type VexoServer } from '../../support/vexo-server';
import { startRelay, type Relay } from './host-relay';
import { restartablePort } from './loopback-ports';
import { shareDatabase } from './share-database';

const DISCOVERY_PORT = 5900;

export type Listener = { address: string; close: () => Promise<void> };
export type Discovery = { subnet: string; listen: (hostNumber: number) => Promise<Listener> };
export type Program = { vexo: VexoServer; page: Page };
export type PairOptions = { restartable?: boolean; throughRelay?: boolean };
export type Pair = { workstation: Program; port: number; relay: Relay | null };

function close(server: Server): Promise<void> {
  return new Promise((done) => (server.listening ? server.close(() => done()) : done()));
}

function discoveryEnv(subnet: string): Record<string, string> {
  return { VEXO_DISCOVERY_SUBNETS: subnet };
}

export const test = base.extend<{
  discovery: Discovery;
  startProgram: (env?: Record<string, string>) => Promise<Program>;
  pairOptions: PairOptions;
  connectedPair: Pair;
}>({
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
  pairOptions: [{}, { option: true }],
  // Two programs and two saves, before the test could give itself more time: the set-up has a
  // limit of its own.
  connectedPair: [
    async ({ readyPage, vexo, startProgram, pairOptions }, use) => {
      const workstation = await startProgram();
      const relays: Relay[] = [];
      try {
        const port = await shareDatabase({ page: readyPage, vexo }, workstation, {
          port: pairOptions.restartable ? await restartablePort() : undefined,
          reachedAt: pairOptions.throughRelay
            ? async (hostPort) => {
                const relay = await startRelay(hostPort);
                relays.push(relay);
                return relay.port;
              }
            : undefined,
        });
        await use({ workstation, port, relay: relays[0] ?? null });
      } finally {
        await Promise.all(relays.map((relay) => relay.close()));
      }
    },
    { timeout: 60_000 },
  ],
});

export { expect };
