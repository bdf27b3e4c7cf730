// The desktop window against its peer, Chromium with `vexo --serve`, in one run: start-up to the
// painted start page and the memory of every process then, the results screen of a long race, and
// capture at a steady scan rate. The desktop is measured with WebKit's compositing as the program
// chooses it and forced on (WEBKIT_FORCE_COMPOSITING_MODE), so that both ways show side by side.
// Run it through bench/desktop/run-window (a virtual display and a scratch home).
//
// Environment: VEXO_BIN (default build/vexo); BENCH_CAPTURE_RUNS (desktop capture runs, default 10).
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { runnerImport } from 'vite';
import { startDriver } from '../../tests/desktop/webdriver.mjs';
import * as steps from './page-steps.js';

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { CHROMIUM_PATH, CHROMIUM_ARGS } = await load('../../tests/support/chromium-flags.ts');
const { SET_UP_FINISHED } = await load('../../tests/support/set-up-finished.ts');

const VEXO_BIN = process.env.VEXO_BIN ?? fileURLToPath(new URL('../../build/vexo', import.meta.url));
const QUICK = process.env.BENCH_QUICK === '1';
const CAPTURE_RUNS = Number(process.env.BENCH_CAPTURE_RUNS ?? (QUICK ? 1 : 10));
const VIEWPORT = { width: 1000, height: 680 };
const RESULTS_FINISHERS = QUICK ? 500 : 8_000;
// Lists draw only the rows near the window: as many as fill it (results rows are 43 px, capture's 51).
const RESULTS_ROWS_SHOWN = Math.ceil(VIEWPORT.height / 43);
const CAPTURE_ROWS_SHOWN = Math.ceil(VIEWPORT.height / 51);
const SCANS = QUICK ? 10 : 100;
const SCAN_INTERVAL_MS = 100;
const TARGETS = { pssRatio: 0.6, resultsMs: 1_000, captureP99Ms: 100 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const median = (values) => percentile(values, 0.5);

// ---- processes and their memory ----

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

function tree(root) {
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
const mib = (kib) => kib / 1024;
const sumMemory = (pids) => pids.map(memoryKiB).reduce((sum, m) => ({ pss: sum.pss + m.pss, uss: sum.uss + m.uss }), { pss: 0, uss: 0 });
const treeMemory = (root) => sumMemory([root, ...tree(root).map((p) => p.pid)]);

// ---- the two front-ends, behind one shape: run(step, args), memory(), stop() ----

async function openDesktop(env) {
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

async function openChromium() {
  const launchedAt = Date.now();
  const server = await startVexoServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
  const page = await browser.newPage({ viewport: VIEWPORT });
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

// ---- what is measured ----

async function startUp(open) {
  const front = await open();
  try {
    const { shownAt, firstPaintAt } = await front.run(steps.startPageShown, { setUpFinished: SET_UP_FINISHED });
    await sleep(1_000);
    const { pss, uss } = front.memory();
    return { shownMs: shownAt - front.launchedAt, firstPaintMs: firstPaintAt && firstPaintAt - front.launchedAt, pss: mib(pss), uss: mib(uss) };
  } finally {
    await front.stop();
  }
}

async function resultsScreen(front) {
  const { meetingId, raceId } = await front.run(steps.seedRace, { athletes: RESULTS_FINISHERS, recorded: RESULTS_FINISHERS });
  // The header row and the finishers' rows that fill the window.
  return front.run(steps.openScreen, {
    path: `/meeting/${meetingId}/results/${raceId}`,
    selector: '.results [role=row]',
    rows: RESULTS_ROWS_SHOWN + 1,
  });
}

async function capture(front, recorded) {
  const { meetingId, raceId } = await front.run(steps.seedRace, { athletes: recorded + SCANS, recorded });
  await front.run(steps.openScreen, { path: `/meeting/${meetingId}/capture/${raceId}`, selector: '.finish-table .finish', rows: CAPTURE_ROWS_SHOWN });
  const bibs = Array.from({ length: SCANS }, (_, i) => String(recorded + 1 + ((i * 37) % SCANS)));
  const latencies = await front.run(steps.scanBibs, { bibs, intervalMs: SCAN_INTERVAL_MS });
  await front.run(steps.openScreen, { path: '/', selector: 'h1', rows: 1 });
  return latencies;
}

const fmt = (value, digits = 0) => (value === null || value === undefined ? '—' : value.toFixed(digits));
const verdict = (met) => (met ? 'met' : 'MISSED');

const desktopAuto = () => openDesktop({});
const desktopComposited = () => openDesktop({ WEBKIT_FORCE_COMPOSITING_MODE: '1' });

console.log('start-up to the painted start page, and memory of all processes then (PSS)');
const starts = {
  'desktop, compositing as chosen': await startUp(desktopAuto),
  'desktop, compositing forced on': await startUp(desktopComposited),
  'Chromium + vexo --serve (floor)': await startUp(openChromium),
};
for (const [what, s] of Object.entries(starts)) {
  console.log(
    `  ${what.padEnd(34)} first paint ${fmt(s.firstPaintMs).padStart(5)} ms  shown ${fmt(s.shownMs).padStart(5)} ms  PSS ${fmt(s.pss).padStart(4)} MiB  USS ${fmt(s.uss).padStart(4)} MiB`,
  );
}
const peer = starts['Chromium + vexo --serve (floor)'];
for (const what of ['desktop, compositing as chosen', 'desktop, compositing forced on']) {
  const s = starts[what];
  const ratio = s.pss / peer.pss;
  console.log(
    `  ${what}: PSS ${ratio.toFixed(2)}× the peer (target ≤ ${TARGETS.pssRatio}×): ${verdict(ratio <= TARGETS.pssRatio)}, ` +
      `USS ${(s.uss / peer.uss).toFixed(2)}×; first paint ${(s.firstPaintMs / peer.firstPaintMs).toFixed(2)}× the peer's ` +
      `(target ≤ 1×): ${verdict(s.firstPaintMs <= peer.firstPaintMs)}, shown ${(s.shownMs / peer.shownMs).toFixed(2)}×`,
  );
}

const desktop = await desktopAuto();
const browser = await openChromium();
try {
  await desktop.run(steps.startPageShown, { setUpFinished: SET_UP_FINISHED });
  await browser.run(steps.startPageShown, { setUpFinished: SET_UP_FINISHED });

  console.log(`\nresults screen of ${RESULTS_FINISHERS.toLocaleString('en')} finishers, from the route change to the painted window of rows`);
  const resultsDesktop = await resultsScreen(desktop);
  const resultsBrowser = await resultsScreen(browser);
  console.log(
    `  desktop ${fmt(resultsDesktop)} ms, Chromium (floor) ${fmt(resultsBrowser)} ms: ${(resultsDesktop / resultsBrowser).toFixed(2)}×; ` +
      `target < ${TARGETS.resultsMs} ms: ${verdict(resultsDesktop < TARGETS.resultsMs)}`,
  );

  console.log(`\ncapture, ${SCANS} scans at ${1000 / SCAN_INTERVAL_MS}/s, submission → row painted`);
  for (const [recorded, runs] of [
    [1_000, CAPTURE_RUNS],
    [3_000, 1],
  ]) {
    const p99s = [];
    for (let run = 0; run < runs; run++) p99s.push(percentile(await capture(desktop, recorded), 0.99));
    const floor = await capture(browser, recorded);
    const worst = Math.max(...p99s);
    console.log(
      `  ${recorded.toLocaleString('en')} recorded: desktop p99 over ${runs} run(s): median ${fmt(median(p99s), 1)} ms, worst ${fmt(worst, 1)} ms` +
        ` [${p99s.map((p) => fmt(p)).join(' ')}]; Chromium (floor) p99 ${fmt(percentile(floor, 0.99), 1)} ms, median ${fmt(median(floor), 1)} ms; ` +
        `${(median(p99s) / percentile(floor, 0.99)).toFixed(2)}×; target p99 < ${TARGETS.captureP99Ms} ms in every run: ${verdict(worst < TARGETS.captureP99Ms)}`,
    );
  }
} finally {
  await desktop.stop();
  await browser.stop();
}
