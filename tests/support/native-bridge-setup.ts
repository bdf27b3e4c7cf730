/**
 * Vitest set-up for the interface's data functions against the real native bridge: files named
 * `ui/**\/*.native.test.ts` run with it (the "native" project in vite.config.ts).
 *
 * Each such test file gets its own `vexo --serve` with a fresh configuration folder (so its own
 * empty "vexo.db"), started before its first test and stopped after its last. It defines
 * globalThis.window.__VEXO_INVOKE__ posting to that server, rejecting with Error(<text>) like the
 * page does, so ui/platform/invoke.ts runs unchanged in Node. The server itself (appDir, stderr(),
 * invoke …) is available through nativeServer() from tests/support/native-bridge.ts.
 *
 * Tests of one file share the database: each test makes the rows it needs, or cleans up after
 * itself. The binary is $VEXO_BIN, else <repo>/build/vexo.
 */
import { afterAll, beforeAll } from 'vitest';
import { startVexoServer, type VexoServer } from './vexo-server';
import { NATIVE_SERVER } from './native-bridge';

type NativeWindow = { __VEXO_INVOKE__?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> };
const scope = globalThis as unknown as { window?: NativeWindow; [NATIVE_SERVER]?: VexoServer };

// Host discovery scans only a loopback subnet of this file's own, so no test can probe a real network.
const DISCOVERY_SUBNET = `127.${250 + Math.floor(Math.random() * 5)}.${1 + Math.floor(Math.random() * 254)}`;

beforeAll(async () => {
  const server = await startVexoServer({ env: { VEXO_DISCOVERY_SUBNETS: DISCOVERY_SUBNET } });
  scope[NATIVE_SERVER] = server;
  scope.window ??= {};
  scope.window.__VEXO_INVOKE__ = (cmd, args = {}) => server.invoke(cmd, args);
}, 30_000);

afterAll(async () => {
  const server = scope[NATIVE_SERVER];
  delete scope[NATIVE_SERVER];
  if (scope.window) delete scope.window.__VEXO_INVOKE__;
  await server?.stop();
}, 30_000);
