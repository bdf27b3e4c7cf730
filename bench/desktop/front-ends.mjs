// The two front-ends behind one shape, for the benchmarks that set them side by side:
// run(step, args) runs a self-contained page step and answers its value, memory() the PSS and USS
// of every process of the front-end, stop() ends it. Needs a display and a scratch home
// (scripts/desktop-session under xvfb-run).
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { runnerImport } from 'vite';

import { startDriver } from '../../tests/desktop/webdriver.mjs';

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { CHROMIUM_PATH, CHROMIUM_ARGS } = await load('../../tests/support/chromium-flags.ts');

const VEXO_BIN = process.env.VEXO_BIN ?? fileURLToPath(new URL('../../build/vexo', import.meta.url));

function children() {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push({ pid: Number(name), comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // The process ended while the list was read.
    }
  }
  return byParent;
}

export function tree(root) {
  const byParent = children();
  const found = [];
  const walk = (pid) => {
    for (const child of byParent.get(pid) ?? []) {
      found.push(child);
      walk(child.pid);
    }
  };
  walk(root);
  return found;
}

// PSS shares each library's pages among every process on the machine that maps them, so it falls
// as other programs run; the private pages (USS) are each process's own whatever else runs.
function memoryKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB$`, 'm').exec(rollup)[1]);
    return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, uss: 0 };
  }
}
export const mib = (kib) => kib / 1024;
const sumMemory = (pids) => pids.map(memoryKiB).reduce((sum, m) => ({ pss: sum.pss + m.pss, uss: sum.uss + m.uss }), { pss: 0, uss: 0 });
export const treeMemory = (root) => sumMemory([root, ...tree(root).map((p) => p.pid)]);

/** The desktop window, driven through WebKitWebDriver. */
export async function openDesktop({ env = {} } = {}) {
  const session = await startDriver(VEXO_BIN, { env });
  const { driver, launchedAt } = session;
  await driver.manage().setTimeouts({ script: 600_000 });
  const program = tree(session.pid).find((p) => p.comm === 'vexo');
  return {
    launchedAt,
    run: (step, args = {}) =>
      driver
        .executeAsyncScript(
          `const done = arguments[arguments.length - 1];
         (${step})(arguments[0]).then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`,
          args,
        )
        .then((answer) => {
          if (answer.error) throw new Error(answer.error);
          return answer.value;
        }),
    memory: () => treeMemory(program.pid),
    async stop() {
      await driver.quit().catch(() => {});
      session.stop();
    },
  };
}

/**
 * The browser front-end: `vexo --serve` with Chromium. Headless Chromium has no print dialog:
 * each frame's print returns at once and says it has printed, as a dialog does once closed.
 */
export async function openChromium({ viewport }) {
  const launchedAt = Date.now();
  const server = await startVexoServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
  const page = await browser.newPage({ viewport });
  await page.addInitScript(() => {
    if (window !== window.top) window.print = () => dispatchEvent(new Event('afterprint'));
  });
  await page.goto(server.url);
  return {
    launchedAt,
    run: (step, args = {}) => page.evaluate(`(${step})(${JSON.stringify(args)})`),
    // The server and the browser are this process's only children while the peer runs.
    memory: () => sumMemory(tree(process.pid).map((p) => p.pid)),
    async stop() {
      await browser.close();
      await server.stop();
    },
  };
}
