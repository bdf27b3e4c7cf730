// A WebKitWebDriver session on the real program: the driver launches the binary and drives its
// window. Needs DISPLAY and a scratch HOME/XDG_* (tests/desktop/run-smoke, bench/import/run).
// `env` is added to the driver's environment, which the program inherits; `launchedAt` is when
// the program was asked for, after the driver itself was up, and `pid` is the driver's, whose
// child the program is.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';

import { eventually } from './harness.mjs';

const require = createRequire(import.meta.url);
const { Builder } = require('selenium-webdriver');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function startDriver(binary, { env = {} } = {}) {
  const port = await freePort();
  const process_ = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=local'], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, ...env },
  });
  const url = `http://127.0.0.1:${port}`;
  await eventually(async () => ((await fetch(`${url}/status`)).ok ? true : undefined), { what: 'WebKitWebDriver' });
  const launchedAt = Date.now();
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({ browserName: 'VEXO', 'webkitgtk:browserOptions': { binary, args: [] } })
    .build();
  return { driver, pid: process_.pid, launchedAt, stop: () => process_.kill() };
}
