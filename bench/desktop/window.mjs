// The desktop window against its peer, Chromium with `vexo --serve`, in one run: start-up to the
// painted start page and the memory of every process then, the results screen of a long race, and
// capture at a steady scan rate. The desktop is measured with WebKit's compositing as the program
// chooses it and forced on (WEBKIT_FORCE_COMPOSITING_MODE), so that both ways show side by side.
// Run it through bench/desktop/run-window (a virtual display and a scratch home).
//
// Environment: VEXO_BIN (default build/vexo); BENCH_CAPTURE_RUNS (desktop capture runs, default 10).
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { mib, openChromium, openDesktop } from './front-ends.mjs';
import * as steps from './page-steps.js';

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { SET_UP_FINISHED } = await load('../../tests/support/set-up-finished.ts');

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

const desktopAuto = () => openDesktop();
const desktopComposited = () => openDesktop({ env: { WEBKIT_FORCE_COMPOSITING_MODE: '1' } });

console.log('start-up to the painted start page, and memory of all processes then (PSS)');
const starts = {
  'desktop, compositing as chosen': await startUp(desktopAuto),
  'desktop, compositing forced on': await startUp(desktopComposited),
  'Chromium + vexo --serve (floor)': await startUp(() => openChromium({ viewport: VIEWPORT })),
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
const browser = await openChromium({ viewport: VIEWPORT });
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
