// Imports 2,000 pasted rows through the athlete import wizard of both front-ends in one run: the
// desktop window (WebKitGTK, driven through WebKitWebDriver) and the browser front-end
// (`vexo --serve` with Chromium). Four new teams come from the team column and every athlete is
// entered into the one race of six that fits. Each import is timed in the page from the click on
// "Import 2000 Athletes" to "2000 athletes imported", and set beside a bare loop of as many
// sequential bridge calls as the import made, in the same page.
// Targets: under 4 s in the desktop window, and within 1.5× the desktop's time of the same run in
// the browser front-end.
//
//   bench/import/run            (builds nothing; needs build/vexo)
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { runnerImport } from 'vite';

import { startDriver } from '../../tests/desktop/webdriver.mjs';

const VEXO_BIN = process.env.VEXO_BIN;
// BENCH_QUICK=1 (scripts/bench --quick): a tenth of the rows, only to show that the benchmark still works.
const ROWS = process.env.BENCH_QUICK === '1' ? 200 : 2_000;
const DESKTOP_TARGET_MS = 4_000;
const BROWSER_TO_DESKTOP = 1.5;
const TEAMS = ['Hillcrest Harriers', 'Riverside AC', 'Eastfield Academy', 'Westville Wolves'];
const RACES = [
  ['Girls U13', 'F', 'U13'],
  ['Boys U13', 'M', 'U13'],
  ['Girls U15', 'F', 'U15'],
  ['Boys U15', 'M', 'U15'],
  ['Women', 'F', 'U17,U20,Senior'],
  ['Men', 'M', 'U17,U20,Senior'],
];

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { CHROMIUM_PATH, CHROMIUM_ARGS } = await load('../../tests/support/chromium-flags.ts');
const { waitForSetUp } = await load('../../tests/support/set-up-finished.ts');

function importText() {
  const lines = ['First Name,Last Name,Date of Birth,Gender,Club,Bib'];
  for (let i = 0; i < ROWS; i++) {
    const year = 2006 + (i % 8);
    const dob = `${year}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    lines.push(`Runner${i},"Surname ${i}, Jr.",${dob},${i % 2 ? 'M' : 'F'},${TEAMS[i % TEAMS.length]},${i + 1}`);
  }
  return lines.join('\r\n') + '\r\n';
}

// The functions below run in the page, so they use nothing from outside themselves.

async function createMeeting({ races }) {
  const sql = (query, values = []) => window.__VEXO_INVOKE__('plugin:sql|execute', { db: 'sqlite:vexo.db', query, values });
  const [, meetingId] = await sql("INSERT INTO meetings (name, date, venue) VALUES ('Bench XC', '2025-05-09', 'Park')");
  for (const [name, gender, ages] of races) {
    await sql('INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter) VALUES (?, ?, 3, ?, ?)', [meetingId, name, gender, ages]);
  }
  return meetingId;
}

async function importPasted({ text, rows }) {
  const until = async (find, what, ms = 600_000) => {
    const end = performance.now() + ms;
    for (;;) {
      const found = find();
      if (found) return found;
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  };
  const button = (label) => () => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === label && !b.disabled);
  (await until(button('📥 Import'), 'the import button')).click();
  (await until(() => [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.includes('Paste')), 'the paste tab')).click();
  const box = await until(() => document.querySelector('textarea'), 'the paste box');
  box.value = text;
  box.dispatchEvent(new Event('input', { bubbles: true }));
  (await until(button('Next →'), 'Next on the source step')).click();
  await until(() => document.querySelector('[role=dialog] select'), 'the mapping step');
  (await until(button('Next →'), 'Next on the mapping step')).click();
  const start = await until(button(`Import ${rows} Athletes`), 'the preview');
  const dialog = document.querySelector('[role=dialog]');
  const started = performance.now();
  start.click();
  await until(() => dialog.textContent.includes(`${rows} athletes imported`), 'the end of the import');
  return performance.now() - started;
}

function selectInPage({ query }) {
  return window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query, values: [] });
}

async function bareLoop({ calls }) {
  const call = () => window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT 1 AS one', values: [] });
  await call();
  const started = performance.now();
  for (let i = 0; i < calls; i++) await call();
  return performance.now() - started;
}

async function stored({ meetingId }) {
  const count = async (sql) =>
    (await window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query: `SELECT COUNT(*) AS n FROM ${sql}`, values: [meetingId] }))[0]
      .n;
  return {
    athletes: await count('athletes WHERE meeting_id = ?'),
    teams: await count('teams WHERE meeting_id = ?'),
    entries: await count('race_entries e JOIN races r ON r.id = e.race_id WHERE r.meeting_id = ?'),
  };
}

const inPage = (fn, arg) => `(${fn})(${JSON.stringify(arg)})`;

async function browserFrontEnd() {
  const server = await startVexoServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
  const page = await browser.newPage({ viewport: { width: 1000, height: 680 } });
  await page.goto(server.url);
  await page.getByText(/^\d+ meetings?$/).waitFor();
  return {
    run: (fn, arg) => page.evaluate(inPage(fn, arg)),
    open: async (path) => {
      await page.goto('about:blank');
      await page.goto(server.urlFor(path));
    },
    close: async () => {
      await browser.close();
      await server.stop();
    },
  };
}

async function desktopFrontEnd() {
  const session = await startDriver(VEXO_BIN);
  const { driver } = session;
  await driver.manage().setTimeouts({ script: 900_000 });
  const run = (fn, arg) =>
    driver
      .executeAsyncScript(
        `const done = arguments[arguments.length - 1];
       ${inPage(fn, arg)}.then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`,
      )
      .then(({ value, error }) => {
        if (error) throw new Error(error);
        return value;
      });
  const loaded = () =>
    run(async () => {
      for (;;) {
        if (document.body?.textContent.match(/\d+ meetings?|Teams/)) return true;
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    });
  await loaded();
  return {
    run,
    open: async (path) => {
      await driver.executeScript('location.href = arguments[0];', `vexo://app${path}`);
      await loaded();
    },
    close: async () => {
      await driver.quit();
      session.stop();
    },
  };
}

async function measure(name, start) {
  const frontEnd = await start();
  try {
    await waitForSetUp((query) => frontEnd.run(selectInPage, { query }), 120_000);
    const meetingId = await frontEnd.run(createMeeting, { races: RACES });
    await frontEnd.open(`/meeting/${meetingId}`);
    const importMs = await frontEnd.run(importPasted, { text: importText(), rows: ROWS });
    const counts = await frontEnd.run(stored, { meetingId });
    // Each athlete, each entry and each new team is one call; the next bib is read once.
    const calls = counts.athletes + counts.entries + counts.teams + 1;
    const bareMs = await frontEnd.run(bareLoop, { calls });
    return { name, importMs, bareMs, calls, ...counts };
  } finally {
    await frontEnd.close();
  }
}

if (!VEXO_BIN) throw new Error('VEXO_BIN must name the program: run this through bench/import/run');
let complete = true;
let desktopMs;
for (const [name, start] of [
  ['desktop', desktopFrontEnd],
  ['browser', browserFrontEnd],
]) {
  const r = await measure(name, start);
  desktopMs ??= r.importMs;
  const target = name === 'desktop' ? DESKTOP_TARGET_MS : BROWSER_TO_DESKTOP * desktopMs;
  console.log(
    `${name}: import of ${ROWS} rows ${r.importMs.toFixed(0)} ms (${(r.importMs / ROWS).toFixed(2)} ms a row; ` +
      `${r.athletes} athletes, ${r.entries} entries, ${r.teams} teams) — target under ${target.toFixed(0)} ms${name === 'desktop' ? '' : ` (${BROWSER_TO_DESKTOP}× the desktop's)`}: ${r.importMs < target ? 'met' : 'MISSED'}`,
  );
  console.log(`${name}: bare loop of ${r.calls} bridge calls ${r.bareMs.toFixed(0)} ms — import / bare loop ${(r.importMs / r.bareMs).toFixed(2)}`);
  if (r.athletes !== ROWS || r.entries !== ROWS || r.teams !== TEAMS.length) complete = false;
}
if (!complete) {
  console.log('rows were lost');
  process.exitCode = 1;
}
