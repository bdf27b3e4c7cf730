// What a finish line's laptop meets, in the real desktop window during capture: the window's web
// process killed (as a crash of the display does), the close button pressed and SIGTERM sent (as a
// logout does) while scans are not stored or still waiting their turn. After each, every scanned
// runner is stored or listed again, and the meeting file alone (without its log) holds every
// stored finish. A refusing and a slow trigger in the test's own meeting file stand in for a host
// that refuses and a slow link. Run through tests/desktop/run-smoke; prints "N passed, N failed".
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runnerImport } from 'vite';

import { assert, check, eventually, runChecks, sleep } from './harness.mjs';
import { bibLabel, clickAt, pointOf, scanBibs, windowOrigin } from './input-stream.mjs';
import { call, meetingFile } from './page-calls.mjs';
import { startDriver } from './webdriver.mjs';
import { screenshot, windowsTitled, windowsWithRole, xdotool } from './x11.mjs';

const VEXO_BIN = process.env.VEXO_BIN;
const CLOSE_REQUEST = process.env.VEXO_CLOSE_REQUEST ?? join(fileURLToPath(new URL('../../build', import.meta.url)), 'tests/desktop/close-request');
const TITLE = 'VEXO \u2014 Brackenfold';
const CONFIG_HOME = join(process.env.HOME, 'window-faults-config');
const APP_DIR = join(CONFIG_HOME, 'org.brackenfold.vexo');
const RESULTS = process.env.VEXO_TEST_RESULTS ?? process.env.HOME;
const REFUSED = 'disk I/O error';

if (!VEXO_BIN || !existsSync(VEXO_BIN)) throw new Error(`VEXO_BIN does not name the program: ${VEXO_BIN}`);
if (!existsSync(CLOSE_REQUEST)) throw new Error(`the close-request tool is not built: ${CLOSE_REQUEST}`);
rmSync(CONFIG_HOME, { recursive: true, force: true });
mkdirSync(CONFIG_HOME, { recursive: true });

const support = (name) => runnerImport(fileURLToPath(new URL(`../support/${name}`, import.meta.url)), { configFile: false });
const { SET_UP_FINISHED } = (await support('set-up-finished.ts')).module;
const { startVexoServer } = (await support('vexo-server.ts')).module;

const bibOf = (text) => Number(/Bib (\d+)/.exec(text)?.[1] ?? /(\d{6})/.exec(text)?.[1]);

let session;
let driver;
let meetingId;
let raceId;
const { sql, select } = meetingFile(() => driver);
const page = (script, ...args) => driver.executeScript(script, ...args);
const storedBibs = async () =>
  (
    await select('SELECT a.bib_number AS bib FROM finishes f JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place', [raceId])
  ).map((row) => row.bib);
const notStoredBibs = async () =>
  (await page(`return [...document.querySelectorAll("[aria-label='Not stored'] li")].map((li) => li.textContent)`)).map(bibOf);

/** Dismisses the listed scans that are the tail of `label` alone, answering how many there were. */
const dismissCutLabels = (label) =>
  page(
    `const label = arguments[0];
     const cut = [...document.querySelectorAll("[aria-label='Not stored'] li")].filter((li) => {
       const text = /^Bib (\\S+)$/.exec(li.querySelector('.text').textContent.trim())?.[1];
       return text !== undefined && text !== label && label.endsWith(text);
     });
     for (const li of cut.reverse()) li.querySelector('button').click();
     return cut.length;`,
    label,
  );

// WebKitWebDriver starts the program as its own child, and the program its web processes.
// pgrep reads at most 15 characters of a name: a longer one is matched on the command line.
const childrenOf = (pid, name) => {
  try {
    const match = name.length > 15 ? ['-f', name] : ['-x', name];
    return execFileSync('pgrep', ['-P', String(pid), ...match], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
};
const program = () => childrenOf(session.pid, 'vexo')[0];
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

async function openProgram(env = { XDG_CONFIG_HOME: CONFIG_HOME }) {
  session = await startDriver(VEXO_BIN, { env });
  ({ driver } = session);
  await driver.manage().setTimeouts({ script: 30_000 });
  await eventually(async () => ((await select(SET_UP_FINISHED))[0]?.n === 1 ? true : undefined), { what: 'the set-up of the database', ms: 30_000 });
}

/** The driver's session ends with the program; only the driver itself is left to stop. */
async function programEnded(pid, what) {
  await eventually(() => (alive(pid) ? undefined : true), { what, ms: 20_000 });
  session.stop();
  session = null;
}

async function openCapture() {
  const [window] = await eventually(
    () => {
      const found = windowsWithRole('main');
      return found.length ? found : undefined;
    },
    { what: 'the window "main"' },
  );
  xdotool(['windowfocus', '--sync', window]);
  await page(`history.pushState(null, '', '/meeting/${meetingId}/capture/${raceId}'); dispatchEvent(new PopStateEvent('popstate'));`);
  await scanFieldFocused();
  return { window, origin: windowOrigin(window) };
}

const scanFieldFocused = () =>
  eventually(async () => ((await page('return document.activeElement?.classList.contains("scan-field") === true')) ? true : undefined), {
    what: 'the capture screen with its scan field focused',
    ms: 20_000,
  });

// The meeting file refuses new finishes (as a host that answers with a failure) …
const refuseFinishes = () =>
  sql(`CREATE TRIGGER IF NOT EXISTS refuse_finishes BEFORE INSERT ON finishes BEGIN SELECT RAISE(ABORT, '${REFUSED}'); END`);
const acceptFinishes = () => sql('DROP TRIGGER IF EXISTS refuse_finishes');
/**
 * A second program on the same files, as another workstation's host would be: it reads the files
 * while the window's page cannot answer, and can hold the meeting file's write lock for a while
 * (as a slow link holds a statement), so that scans queue up on the screen behind it.
 */
async function openWatcher() {
  const watcher = await startVexoServer({ env: { XDG_CONFIG_HOME: CONFIG_HOME } });
  const meeting = await watcher.invoke('plugin:sql|load', { db: 'sqlite:vexo.db' });
  const journal = await watcher.invoke('plugin:sql|load', { db: 'sqlite:unstored-scans.db' });
  const run = (db, query, values = []) => watcher.invoke('plugin:sql|execute', { db, query, values });
  const rows = (db, query, values = []) => watcher.invoke('plugin:sql|select', { db, query, values });
  return {
    holdWrites: () => run(meeting, 'BEGIN IMMEDIATE'),
    releaseWrites: () => run(meeting, 'ROLLBACK'),
    storedCount: async () => (await rows(meeting, 'SELECT count(*) AS n FROM finishes WHERE race_id = ?', [raceId]))[0].n,
    /** The bibs of the race's scans kept outside the page, in their order there. */
    kept: async () => {
      await run(journal, 'CREATE TABLE IF NOT EXISTS race_scans (key TEXT PRIMARY KEY, scans TEXT NOT NULL)');
      const found = await rows(journal, 'SELECT scans FROM race_scans WHERE key = ?', [`local · ${meetingId} · ${raceId}`]);
      return found.length === 0 ? [] : JSON.parse(found[0].scans).map((scan) => bibOf(scan.text));
    },
    stop: () => watcher.stop(),
  };
}

/**
 * Waits until the page has taken in `total` scans (stored or waiting their turn) and the file
 * outside the page holds the waiting ones: keys still on their way when the display dies are lost
 * with it, which is not what these checks are about.
 */
async function allTakenIn(watcher, total) {
  await eventually(
    async () => {
      const waiting = Number(/(\d+) scans? waiting/.exec(await page('return window.__VEXO_PENDING_WORK__().join()'))?.[1] ?? 0);
      if ((await watcher.storedCount()) + waiting < total) return undefined;
      return (await watcher.kept()).length >= waiting ? true : undefined;
    },
    { what: `${total} scans taken in by the page`, ms: 20_000 },
  );
}

/** Every scanned runner is stored or listed again; the stored ones keep the scans' order. */
function assertAccountedFor(scanned, stored, listed, what) {
  const missing = scanned.filter((bib) => !stored.includes(bib) && !listed.includes(bib));
  assert.deepEqual(missing, [], `${what}: runners neither stored nor listed`);
  assert.deepEqual(
    stored,
    scanned.filter((bib) => stored.includes(bib)),
    `${what}: the stored runners are not in scan order`,
  );
}

async function storeAllAgain(origin, expected) {
  await clickAt(await pointOf(driver, origin, 'button', 'Store all again'));
  await eventually(async () => ((await page(`return document.querySelector("[aria-label='Not stored']")`)) === null ? true : undefined), {
    what: 'the list of scans not stored to empty',
    ms: 30_000,
  });
  assert.deepEqual(await storedBibs(), expected);
  assert.deepEqual(
    (await select('SELECT place FROM finishes WHERE race_id = ? ORDER BY place', [raceId])).map((row) => row.place),
    expected.map((_, i) => i + 1),
  );
}

/** A copy of the meeting file alone, as the README tells one to take it, opened by the program. */
async function finishesInCopyOfFileAlone() {
  const copyHome = join(process.env.HOME, 'window-faults-copy');
  rmSync(copyHome, { recursive: true, force: true });
  mkdirSync(join(copyHome, 'org.brackenfold.vexo'), { recursive: true });
  copyFileSync(join(APP_DIR, 'vexo.db'), join(copyHome, 'org.brackenfold.vexo', 'vexo.db'));
  await openProgram({ XDG_CONFIG_HOME: copyHome });
  try {
    return (await select('SELECT count(*) AS n FROM finishes WHERE race_id = ?', [raceId]))[0].n;
  } finally {
    await Promise.race([driver.quit().catch(() => {}), sleep(10_000)]);
    session.stop();
    session = null;
  }
}

const scanned = [];

check('window faults: a race day is set up in the window’s database', async () => {
  await openProgram();
  meetingId = await sql("INSERT INTO meetings (name, date, venue, status) VALUES ('County Finals', '2026-11-21', 'Lough Park', 'active')");
  const teamId = await sql("INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Lakeside AC', 'LAK')", [meetingId]);
  raceId = await sql("INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'U15 Boys', 4, 'active')", [meetingId]);
  for (let bib = 1; bib <= 60; bib += 1) {
    const id = await sql(
      "INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number) VALUES (?, ?, ?, ?, 'M', 'U15', ?)",
      [meetingId, teamId, `Runner${bib}`, `Surname${bib}`, bib],
    );
    await sql('INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, id]);
  }
});

check(
  'window faults: a crashed display comes back at the capture screen, takes scans again, and lists every scan that was still waiting',
  async () => {
    await openCapture();
    const first = [12, 3, 47, 8, 21];
    await scanBibs(first);
    await eventually(async () => ((await storedBibs()).length === first.length ? true : undefined), { what: 'the first scans stored' });

    // The next scans queue up behind a held write, and the display dies while they wait.
    const watcher = await openWatcher();
    const queued = [50, 2, 33, 16, 27, 9];
    let typedAfter = 0;
    const pid = program();
    try {
      await watcher.holdWrites();
      await scanBibs(queued, 100);
      scanned.push(...first, ...queued);
      await allTakenIn(watcher, scanned.length);
      for (const web of childrenOf(pid, 'WebKitWebProcess')) process.kill(web, 'SIGKILL');
      await watcher.releaseWrites();

      // WebKitWebDriver drops a session whose page crashed, while the program goes on: the files
      // are watched through the second program instead, and the crew's keys are real keys. Behind
      // the scans listed again, one typed on the restarted screen is listed too.
      await eventually(
        async () => {
          if ((await watcher.kept()).includes(55)) return true;
          typedAfter += 1;
          await scanBibs([55], 0);
          return undefined;
        },
        { what: 'the restarted capture screen to take a scan', ms: 30_000 },
      );
      screenshot(windowsWithRole('main')[0], join(RESULTS, 'window-faults-restarted.png'));
    } finally {
      await watcher.stop();
    }
    assert.ok(alive(pid), 'the program ended with its display');

    process.kill(pid, 'SIGTERM');
    await programEnded(pid, 'the program to end after SIGTERM');
    await openProgram();
    const { origin } = await openCapture();
    // A probe typed while the page came back may have lost its first keys ("5" of "000055"):
    // listed, never stored, and dismissed here as the crew would dismiss it.
    const cut = await dismissCutLabels(bibLabel(55));
    const stored = await storedBibs();
    const listed = await notStoredBibs();
    assertAccountedFor(scanned, stored, listed, 'after the crash');
    assert.ok(listed.length > 1, 'no scan was still waiting when the display was killed: the check proves nothing');
    assert.deepEqual(
      listed.filter((bib) => bib !== 55),
      scanned.filter((bib) => listed.includes(bib)),
    );
    const typedListed = listed.filter((bib) => bib === 55).length;
    console.log(
      `     scans made ${scanned.length}; after the web process was killed: ${stored.length} stored, ${listed.length - typedListed} listed again, and ${typedListed} of ${typedAfter} typed on the restarted screen listed behind them (${cut} cut short)`,
    );
    scanned.push(55);
    await storeAllAgain(origin, scanned);
  },
);

check(
  'window faults: the close button with scans not stored asks first; Stay keeps the window, Close anyway ends it with the file whole',
  async () => {
    const { window, origin } = await openCapture();
    await refuseFinishes();
    const refused = [44, 7, 25];
    await scanBibs(refused);
    await eventually(async () => ((await notStoredBibs()).length === refused.length ? true : undefined), { what: 'the refused scans listed' });
    scanned.push(...refused);
    const pid = program();

    execFileSync(CLOSE_REQUEST, [window]);
    const question = await eventually(() => windowsTitled(TITLE).find((id) => id !== window), { what: 'the question before closing' });
    await sleep(300);
    screenshot(question, join(RESULTS, 'window-faults-close-question.png'));
    xdotool(['windowfocus', '--sync', question]);
    xdotool(['key', 'Escape']);
    await eventually(() => (windowsTitled(TITLE).includes(question) ? undefined : true), { what: 'the question to close' });
    await sleep(500);
    assert.ok(alive(pid), 'Stay (Escape) ended the program');
    assert.deepEqual(await notStoredBibs(), refused);

    execFileSync(CLOSE_REQUEST, [window]);
    const again = await eventually(() => windowsTitled(TITLE).find((id) => id !== window), { what: 'the question before closing, again' });
    xdotool(['windowfocus', '--sync', again]);
    xdotool(['key', 'alt+c']);
    await programEnded(pid, 'the program to end after Close anyway');
    assert.ok(!existsSync(join(APP_DIR, 'vexo.db-wal')), 'the log was left beside the meeting file');

    const stored = scanned.filter((bib) => !refused.includes(bib));
    assert.equal(await finishesInCopyOfFileAlone(), stored.length, 'a copy of vexo.db alone lacks stored finishes');

    await openProgram();
    const reopened = await openCapture();
    assert.deepEqual(await notStoredBibs(), refused, 'the scans not stored were not listed again after the restart');
    await acceptFinishes();
    await storeAllAgain(reopened.origin, scanned);
  },
);

check('window faults: SIGTERM while scans wait their turn ends the program as a clean close does, and none is lost', async () => {
  await openCapture();
  const queued = [58, 1, 36, 14, 29, 52];
  const watcher = await openWatcher();
  const pid = program();
  try {
    await watcher.holdWrites();
    await scanBibs(queued, 100);
    scanned.push(...queued);
    await allTakenIn(watcher, scanned.length);
    process.kill(pid, 'SIGTERM');
    // The statement the program has in hand when asked to end is finished before it ends.
    await sleep(300);
    await watcher.releaseWrites();
  } finally {
    await watcher.stop();
  }
  await programEnded(pid, 'the program to end after SIGTERM');
  assert.ok(!existsSync(join(APP_DIR, 'vexo.db-wal')), 'the log was left beside the meeting file');

  await openProgram();
  const { origin } = await openCapture();
  const stored = await storedBibs();
  const listed = await notStoredBibs();
  assertAccountedFor(scanned, stored, listed, 'after SIGTERM');
  assert.ok(listed.length > 0, 'no scan was still waiting when SIGTERM came: the check proves nothing');
  console.log(
    `     SIGTERM with ${queued.length} scans queued: ${stored.length - (scanned.length - queued.length)} of them stored, ${listed.length} listed again`,
  );
  await storeAllAgain(origin, scanned);
});

let ok = false;
try {
  ok = await runChecks();
} finally {
  if (session) {
    await Promise.race([session.driver.quit().catch(() => {}), sleep(10_000)]);
    session.stop();
  }
}
process.exit(ok ? 0 : 1);
