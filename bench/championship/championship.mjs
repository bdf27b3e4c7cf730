// A regional championship's size in the desktop window (WebKitGTK, driven through WebKitWebDriver)
// and in Chromium with `vexo --serve`, in one run: 5,000 pasted rows of 80 schools for 24 races
// through the import wizard (its preview, and the import beside as many bare bridge calls), the
// label document of those 5,000 and of 900 (clicked twice, 2 s apart, as a user does when nothing
// seems to happen), and a 600-runner race scanned at 10 a second.
// The main thread is timed by a timer's gaps (WebKit has no 'longtask' entries).
// Floors: no gap over 500 ms on the preview or the labels; the import within 1.3× the bare calls;
// the label document's cost per label at 5,000 within 1.5× that at 900; one print frame while the
// first is on its way to the print dialog, however often it is clicked; the desktop's memory a minute after printing within 50 MiB of
// before; capture p99 within 1.2× Chromium's, and no scan later than 1 s at the end of the race.
//
//   bench/championship/run            (builds nothing; needs build/vexo)
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

import * as capture from '../desktop/page-steps.js';
import { mib, openChromium, openDesktop } from '../desktop/front-ends.mjs';
import * as steps from './page-steps.js';

const { SET_UP_FINISHED } = (
  await runnerImport(fileURLToPath(new URL('../../tests/support/set-up-finished.ts', import.meta.url)), { configFile: false })
).module;

const QUICK = process.env.BENCH_QUICK === '1';
const ROWS = QUICK ? 300 : 5_000;
const SMALL_LABELS = QUICK ? 60 : 900;
const SCHOOLS = QUICK ? 8 : 80;
const RUNNERS = QUICK ? 40 : 600;
const SCAN_INTERVAL_MS = 100;
const MEMORY_SETTLE_MS = QUICK ? 3_000 : 60_000;
// How long the page is watched from the first click: both clicks and the document's way to print.
const PRINT_WATCH_MS = QUICK ? 4_000 : 10_000;
const VIEWPORT = { width: 1000, height: 680 };
const FLOORS = { gapMs: 500, importToBare: 1.3, labelCostGrowth: 1.5, memoryMiB: 50, captureToChromium: 1.2, lastScanMs: 1_000 };
// 12 categories by 2 genders: each athlete fits one race.
const CATEGORIES = Array.from({ length: 12 }, (_, i) => `C${i + 1}`);
const RACES = CATEGORIES.flatMap((category) => [
  [`Girls ${category}`, 'F', category],
  [`Boys ${category}`, 'M', category],
]);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(q * values.length) - 1)];
const verdict = (met) => (met ? 'met' : 'MISSED');
const fmt = (value, digits = 0) => value.toFixed(digits);

// Schools whose names agree in their first six characters, which must stay 80 teams.
function importText() {
  const lines = ['First Name,Last Name,Date of Birth,Gender,Category,School,Bib'];
  for (let i = 0; i < ROWS; i++) {
    const year = 2006 + (i % 10);
    const dob = `${year}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    lines.push(
      `Runner${i},"Surname ${i}, Jr.",${dob},${i % 2 ? 'M' : 'F'},${CATEGORIES[i % CATEGORIES.length]},St Mary's Primary ${['Sligo', 'Galway', 'Cork', 'Kerry'][i % 4]} ${i % SCHOOLS},${i + 1}`,
    );
  }
  return lines.join('\r\n') + '\r\n';
}

async function importCase(front) {
  const meetingId = await front.run(steps.seedMeeting, { races: RACES });
  await front.run(capture.openScreen, { path: `/meeting/${meetingId}`, selector: 'button', rows: 1 });
  await front.run(steps.startProbe, { later: true });
  const { toCountersMs } = await front.run(steps.previewPasted, { text: importText(), rows: ROWS, lastName: `Surname ${ROWS - 1}, Jr.` });
  const preview = await front.run(steps.stopProbe);
  const importMs = await front.run(steps.importShown, { rows: ROWS });
  const counts = await front.run(steps.countStored, { meetingId });
  // Each athlete, each entry and each new team was one statement; the next bib is read once.
  const calls = counts.athletes + counts.entries + counts.teams + 1;
  const bareMs = await front.run(steps.bareLoop, { calls });
  return { meetingId, toCountersMs, preview, importMs, bareMs, calls, counts };
}

async function labelsCase(front, meetingId, labels, clicks) {
  await front.run(steps.openLabels, { meetingId, labels });
  await sleep(500);
  const before = front.memory();
  await front.run(steps.startProbe);
  const printed = await front.run(steps.printLabels, { clicks, apartMs: 2_000, watchMs: PRINT_WATCH_MS });
  const probe = await front.run(steps.stopProbe);
  const after = front.memory();
  return { ...printed, ...probe, before, after };
}

async function captureCase(front) {
  // The first finisher is in already, so the screen shows its list.
  const { meetingId, raceId } = await front.run(capture.seedRace, { athletes: RUNNERS, recorded: 1 });
  await front.run(capture.openScreen, { path: `/meeting/${meetingId}/capture/${raceId}`, selector: '.finish-table .finish', rows: 1 });
  const bibs = Array.from({ length: RUNNERS - 1 }, (_, i) => String(2 + ((i * 37) % (RUNNERS - 1))));
  return front.run(capture.scanBibs, { bibs, intervalMs: SCAN_INTERVAL_MS });
}

const results = {};
for (const [name, open] of [
  ['desktop', () => openDesktop()],
  ['Chromium', () => openChromium({ viewport: VIEWPORT })],
]) {
  const front = await open();
  try {
    await front.run(capture.startPageShown, { setUpFinished: SET_UP_FINISHED });
    const imp = await importCase(front);
    const small = await front.run(steps.seedMeeting, { races: RACES, athletes: SMALL_LABELS, schools: SCHOOLS });
    const smallLabels = await labelsCase(front, small, SMALL_LABELS, 1);
    const bigLabels = await labelsCase(front, imp.meetingId, ROWS, 2);
    await sleep(MEMORY_SETTLE_MS);
    const settled = front.memory();
    const scans = await captureCase(front);
    results[name] = { imp, smallLabels, bigLabels, settled, scans };
  } finally {
    await front.stop();
  }
}

for (const [name, r] of Object.entries(results)) {
  const { imp, smallLabels, bigLabels, settled, scans } = r;
  console.log(
    `${name}: import preview of ${ROWS} rows: counters after ${fmt(imp.toCountersMs)} ms, longest gap ${fmt(imp.preview.maxGapMs)} ms (floor ${FLOORS.gapMs}): ${verdict(imp.preview.maxGapMs <= FLOORS.gapMs)}`,
  );
  const ratio = imp.importMs / imp.bareMs;
  console.log(
    `${name}: import ${fmt(imp.importMs)} ms (${imp.counts.athletes} athletes, ${imp.counts.entries} entries, ${imp.counts.teams} teams), bare loop of ${imp.calls} calls ${fmt(imp.bareMs)} ms: ` +
      `${fmt(ratio, 2)}× (floor ${FLOORS.importToBare}×): ${verdict(ratio <= FLOORS.importToBare)}`,
  );
  const perLabel = (l, n) => l.busyMs / n;
  const growth = perLabel(bigLabels, ROWS) / perLabel(smallLabels, SMALL_LABELS);
  console.log(
    `${name}: labels ${SMALL_LABELS}: busy ${fmt(smallLabels.busyMs)} ms, longest gap ${fmt(smallLabels.maxGapMs)} ms; ${ROWS} clicked twice: busy ${fmt(bigLabels.busyMs)} ms, ` +
      `longest gap ${fmt(bigLabels.maxGapMs)} ms (floor ${FLOORS.gapMs}): ${verdict(bigLabels.maxGapMs <= FLOORS.gapMs)}; cost a label ${fmt(growth, 2)}× that at ${SMALL_LABELS} ` +
      `(floor ${FLOORS.labelCostGrowth}×): ${verdict(growth <= FLOORS.labelCostGrowth)}; print frames ${bigLabels.framesAdded}, ${bigLabels.framesWhilePreparing} of them ` +
      `before the first reached the print dialog${bigLabels.preparedMs === null ? '' : ` (after ${fmt(bigLabels.preparedMs)} ms)`} (floor 1): ${verdict(bigLabels.framesWhilePreparing <= 1)}`,
  );
  if (name === 'desktop') {
    const grown = mib(settled.pss - bigLabels.before.pss);
    console.log(
      `${name}: PSS before printing ${fmt(mib(bigLabels.before.pss))} MiB, after ${fmt(mib(bigLabels.after.pss))} MiB, ${MEMORY_SETTLE_MS / 1000} s later ${fmt(mib(settled.pss))} MiB: ` +
        `${fmt(grown)} MiB more (floor ${FLOORS.memoryMiB}): ${verdict(grown <= FLOORS.memoryMiB)}`,
    );
  }
  r.p99 = percentile(scans, 0.99);
  console.log(
    `${name}: capture of ${RUNNERS} at ${1000 / SCAN_INTERVAL_MS}/s, Enter → row: p50 ${fmt(percentile(scans, 0.5), 1)} ms, p99 ${fmt(r.p99, 1)} ms, last scan ${fmt(scans.at(-1), 1)} ms ` +
      `(floor ${FLOORS.lastScanMs}): ${verdict(scans.at(-1) <= FLOORS.lastScanMs)}`,
  );
}
const p99Ratio = results.desktop.p99 / results.Chromium.p99;
console.log(
  `capture p99 desktop / Chromium ${fmt(p99Ratio, 2)}× (floor ${FLOORS.captureToChromium}×): ${verdict(p99Ratio <= FLOORS.captureToChromium)}`,
);
const stored = Object.values(results).every(({ imp }) => imp.counts.athletes === ROWS && imp.counts.entries === ROWS && imp.counts.teams === SCHOOLS);
if (!stored) {
  console.log('rows were lost');
  process.exitCode = 1;
}
