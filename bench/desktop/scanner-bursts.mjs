// How a keyboard-wedge scanner's bursts arrive in the desktop window: real X key events (xdotool,
// 2 ms a key, 5 scans a second) into the program's page, timed by the page's own keydown events.
// Prints the gaps between the keys of one burst (digits and Return), the gap from one burst to
// the next, and the same while the machine is busy (up to four CPU-bound workers; the machine is shared).
// Run it through bench/desktop/run-bursts (a virtual display and a scratch home).
//
// Environment: VEXO_BIN (default build/vexo); BENCH_BURSTS (bursts per run, default 100).
import { Worker } from 'node:worker_threads';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';

import { eventually, sleep } from '../../tests/desktop/harness.mjs';
import { openInputStream } from '../../tests/desktop/input-stream.mjs';
import { startDriver } from '../../tests/desktop/webdriver.mjs';
import { windowsWithRole, xdotool } from '../../tests/desktop/x11.mjs';

const VEXO_BIN = process.env.VEXO_BIN ?? fileURLToPath(new URL('../../build/vexo', import.meta.url));
const BURSTS = Number(process.env.BENCH_BURSTS ?? (process.env.BENCH_QUICK === '1' ? 5 : 100));
const LABEL = '000174';
const SCAN_INTERVAL_MS = 200;

const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
};
const figures = (values) =>
  `p50 ${percentile(values, 0.5).toFixed(1)}  p99 ${percentile(values, 0.99).toFixed(1)}  max ${Math.max(...values).toFixed(1)} ms`;

function busyWorkers(count) {
  const code = 'const end = Date.now() + 600000; while (Date.now() < end) Math.sqrt(Math.random());';
  return Array.from({ length: count }, () => new Worker(code, { eval: true }));
}

async function measure(driver, label) {
  await driver.executeScript(`
    window.__keys = [];
    window.addEventListener('keydown', (e) => { e.preventDefault(); window.__keys.push([e.key, e.timeStamp]); }, true);`);
  const input = openInputStream();
  for (let i = 0; i < BURSTS; i += 1) {
    input.scan(LABEL);
    await sleep(SCAN_INTERVAL_MS);
  }
  await input.close();
  const keys = await eventually(
    async () => {
      const seen = await driver.executeScript('return window.__keys');
      return seen.length >= BURSTS * (LABEL.length + 1) ? seen : undefined;
    },
    { what: 'every key', ms: 20_000 },
  );
  const perBurst = LABEL.length + 1;
  const within = [];
  const beforeReturn = [];
  const between = [];
  const lengths = [];
  for (let b = 0; b < BURSTS; b += 1) {
    const burst = keys.slice(b * perBurst, (b + 1) * perBurst);
    if (burst.at(-1)[0] !== 'Enter' || burst.map(([k]) => k).join('') !== `${LABEL}Enter`)
      throw new Error(`burst ${b} arrived as ${burst.map(([k]) => k).join(' ')}`);
    for (let k = 1; k < burst.length; k += 1) (k === burst.length - 1 ? beforeReturn : within).push(burst[k][1] - burst[k - 1][1]);
    lengths.push(burst.at(-1)[1] - burst[0][1]);
    if (b > 0) between.push(burst[0][1] - keys[b * perBurst - 1][1]);
  }
  console.log(`${label}: ${BURSTS} bursts of "${LABEL}" and Return, every ${SCAN_INTERVAL_MS} ms, 2 ms a key`);
  console.log(`  between digits:          ${figures(within)}`);
  console.log(`  last digit to Return:    ${figures(beforeReturn)}`);
  console.log(`  whole burst:             ${figures(lengths)}`);
  console.log(`  Return to next burst:    ${figures(between)}  (min ${Math.min(...between).toFixed(1)} ms)`);
  await driver.navigate().refresh();
}

const session = await startDriver(VEXO_BIN);
try {
  const { driver } = session;
  const [main] = await eventually(
    () => {
      const found = windowsWithRole('main');
      return found.length ? found : undefined;
    },
    { what: 'the window "main"' },
  );
  await eventually(async () =>
    (await driver.executeScript('return document.querySelector("#app")?.childElementCount ?? 0')) > 0 ? true : undefined,
  );
  xdotool(['windowfocus', '--sync', main]);
  await measure(driver, 'idle machine');
  const workers = busyWorkers(Math.max(1, Math.min(4, availableParallelism() - 1)));
  try {
    await sleep(500);
    await measure(driver, `busy machine (${workers.length} CPU-bound workers)`);
  } finally {
    await Promise.all(workers.map((worker) => worker.terminate()));
  }
} finally {
  await Promise.race([session.driver.quit().catch(() => {}), sleep(10_000)]);
  session.stop();
}
