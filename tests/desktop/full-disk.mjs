// Race-day capture in the real desktop window while the disk that holds the meeting file fills
// up: a small filesystem of its own (tmpfs) in a private mount namespace, filled with a filler
// file until the kernel answers ENOSPC, then freed. A keyboard-wedge scanner sends real X key
// events meanwhile. Needs root for the mount namespace; without it the check fails and says so.
// Then a results export into a Downloads folder that is full, then read-only. Run through
// tests/desktop/run-smoke; prints one closing line "N passed, N failed".
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runnerImport } from 'vite';

import { assert, check, eventually, runChecks, sleep } from './harness.mjs';
import { bibLabel, clickAt, pointOf, scanBibs, windowOrigin } from './input-stream.mjs';
import { call, meetingFile } from './page-calls.mjs';
import { startDriver } from './webdriver.mjs';
import { windowsWithRole, xdotool } from './x11.mjs';

const OWN_MOUNTS = 'VEXO_DESKTOP_OWN_MOUNTS';
const VEXO_BIN = process.env.VEXO_BIN;
const APP_DIR = join(process.env.XDG_CONFIG_HOME ?? '', 'org.brackenfold.vexo');
const DOWNLOADS = join(process.env.HOME, 'Downloads');
const DISK_BYTES = 8 << 20;
const FULL = 'database or disk is full';

// The mounts below must stay this run's own: the script starts itself again in a mount namespace
// of its own, which the driver and the program it launches inherit.
if (process.env[OWN_MOUNTS] !== '1') {
  const probe = spawnSync('/usr/bin/unshare', ['--mount', '/bin/true'], { encoding: 'utf8' });
  if (probe.status !== 0) {
    check('full disk: the run has a mount namespace of its own', () => {
      throw new Error(`unshare --mount fails (${(probe.stderr || String(probe.error)).trim()}): this test needs root`);
    });
    process.exit((await runChecks()) ? 0 : 1);
  }
  const again = spawnSync('/usr/bin/unshare', ['--mount', '--propagation', 'private', process.execPath, fileURLToPath(import.meta.url)], {
    stdio: 'inherit',
    env: { ...process.env, [OWN_MOUNTS]: '1' },
  });
  process.exit(again.status ?? 1);
}

const support = (name) => runnerImport(fileURLToPath(new URL(`../support/${name}`, import.meta.url)), { configFile: false });
const { SET_UP_FINISHED } = (await support('set-up-finished.ts')).module;
const { fillDisk, freeDisk } = (await support('small-disk.ts')).module;

let driver;
let session;
let origin;
let meetingId;
let raceId;

const { sql, select } = meetingFile(() => driver);
const storedBibs = async () =>
  (
    await select('SELECT a.bib_number AS bib FROM finishes f JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place', [raceId])
  ).map((row) => row.bib);
const page = (script) => driver.executeScript(script);
const notStoredTexts = () => page(`return [...document.querySelectorAll("[aria-label='Not stored'] li")].map((li) => li.textContent)`);
const statusLine = () => page('return document.querySelector(".scan-status")?.textContent.trim() ?? null');

check('full disk: the meeting folder lies on a small filesystem of its own', () => {
  mkdirSync(APP_DIR, { recursive: true });
  // The download folder is named as a desktop session names it: another run in this home may
  // have named a different one.
  writeFileSync(join(process.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${DOWNLOADS}"\n`);
  mkdirSync(DOWNLOADS, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${DISK_BYTES}`, 'vexo-small-disk', APP_DIR], { encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    throw new Error(`cannot mount a tmpfs for the meeting folder (${String(error.stderr ?? error.message).trim()}): this test needs root`);
  }
});

check('full disk: a race day is set up in the window’s database', async () => {
  if (!VEXO_BIN) throw new Error('VEXO_BIN does not name the program');
  session = await startDriver(VEXO_BIN);
  ({ driver } = session);
  await eventually(async () => ((await select(SET_UP_FINISHED))[0]?.n === 1 ? true : undefined), {
    what: 'the set-up of the database',
    ms: 30_000,
  });
  meetingId = await sql("INSERT INTO meetings (name, date, venue, status) VALUES ('Winter League', '2026-07-04', 'Oak Park', 'active')");
  const teamId = await sql("INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Riverside Runners', 'RVR')", [meetingId]);
  raceId = await sql("INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'U13 Girls', 3, 'active')", [meetingId]);
  for (let bib = 1; bib <= 40; bib += 1) {
    const id = await sql(
      "INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number) VALUES (?, ?, ?, ?, 'F', 'U13', ?)",
      [meetingId, teamId, `Runner${bib}`, `Surname${bib}`, bib],
    );
    await sql('INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, id]);
  }
  const [window] = await eventually(
    () => {
      const found = windowsWithRole('main');
      return found.length ? found : undefined;
    },
    { what: 'the window "main"' },
  );
  origin = windowOrigin(window);
  xdotool(['windowfocus', '--sync', window]);
  await page(`history.pushState(null, '', '/meeting/${meetingId}/capture/${raceId}'); dispatchEvent(new PopStateEvent('popstate'));`);
  await eventually(async () => ((await page('return document.activeElement?.classList.contains("scan-field") === true')) ? true : undefined), {
    what: 'the capture screen with its scan field focused',
  });
  await page(`window.__toasts = [];
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes)
        if (node instanceof HTMLElement && node.getAttribute('role') === 'status' && node.closest('.toast-container'))
          window.__toasts.push(node.innerText.replace(/^\\S+\\s+/, ''));
    }).observe(document.body, { childList: true, subtree: true });`);
});

check(
  'full disk: scans while the disk is full are listed Not stored, never shown stored, and stored in order once space is freed',
  async () => {
    const before = [17, 3, 29, 8, 11];
    const during = [40, 1, 22, 5, 36, 14];
    const after = [9, 30];

    await scanBibs(before);
    await eventually(async () => ((await storedBibs()).length === before.length ? true : undefined), { what: 'the first scans stored' });

    fillDisk(APP_DIR);
    await scanBibs(during);
    const listed = await eventually(
      async () => {
        const texts = await notStoredTexts();
        return texts.length === during.length ? texts : undefined;
      },
      { what: `${during.length} scans listed Not stored`, ms: 20_000 },
    );
    assert.deepEqual(
      listed.map((text) => /Bib (\d+)/.exec(text)[1]),
      during.map(bibLabel),
    );
    assert.ok(listed[0].includes(FULL), listed[0]);
    assert.ok(
      listed.slice(1).every((text) => text.includes('Waiting: a scan before it was not stored')),
      JSON.stringify(listed),
    );
    assert.equal(await statusLine(), `⚠ ${during.length} scans not stored — ${before.length} finishers recorded`);
    assert.equal(await page('return document.querySelectorAll(".finish-table [data-place]").length'), before.length);
    assert.deepEqual(await storedBibs(), before);
    const shown = await page('return window.__toasts');
    assert.equal(shown.filter((text) => text === FULL).length, 1, JSON.stringify(shown));
    assert.ok(!shown.some((text) => /^#([6-9]|1\d) — /.test(text)), `a scan made on the full disk was shown stored: ${JSON.stringify(shown)}`);

    // The log cannot be folded into a file that cannot grow; the file stays whole all the same.
    const checkpoint = await call(driver, 'plugin:sql|select', { db: 'sqlite:vexo.db', query: 'PRAGMA wal_checkpoint(TRUNCATE)', values: [] });
    if (!checkpoint.ok) assert.equal(checkpoint.error, FULL);
    assert.deepEqual(await select('PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);

    freeDisk(APP_DIR);
    await clickAt(await pointOf(driver, origin, 'button', 'Store all again'));
    await eventually(async () => ((await page('return document.querySelector("[aria-label=\'Not stored\']")')) === null ? true : undefined), {
      what: 'the list of scans not stored to empty',
      ms: 20_000,
    });
    // The official clicks back into the scan field and the scanner goes on.
    await clickAt(await pointOf(driver, origin, '.scan-field'));
    await eventually(async () => ((await page('return document.activeElement?.classList.contains("scan-field") === true')) ? true : undefined), {
      what: 'the scan field focused',
    });
    await scanBibs(after);
    const expected = [...before, ...during, ...after];
    await eventually(async () => ((await storedBibs()).length === expected.length ? true : undefined), {
      what: 'every scan stored',
      ms: 20_000,
    });
    assert.deepEqual(await storedBibs(), expected);
    assert.deepEqual(
      (await select('SELECT place FROM finishes WHERE race_id = ? ORDER BY place', [raceId])).map((row) => row.place),
      expected.map((_, i) => i + 1),
    );
    assert.equal(await statusLine(), `● Ready — ${expected.length} finishers recorded`);

    assert.deepEqual(await select('PRAGMA wal_checkpoint(TRUNCATE)'), [{ busy: 0, log: 0, checkpointed: 0 }]);
    assert.equal(statSync(join(APP_DIR, 'vexo.db-wal')).size, 0);
    assert.deepEqual(await select('PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);
    console.log(
      `     scans sent ${expected.length}, ${during.length} on the full disk listed Not stored; all stored once, in order, after the filler was removed`,
    );
  },
  { ms: 120_000 },
);

check('full disk: a results export into a full or read-only Downloads folder says so, with the reason', async () => {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'vexo-small-downloads', DOWNLOADS], { encoding: 'utf8', stdio: 'pipe' });
  fillDisk(DOWNLOADS);
  await page(`window.__toasts = [];`);
  await page(`history.pushState(null, '', '/meeting/${meetingId}/results/${raceId}'); dispatchEvent(new PopStateEvent('popstate'));`);
  // The button is clicked where it rests once the screen has loaded its results.
  await eventually(
    async () =>
      (await page('return document.querySelector(".loading") === null && document.querySelector("[role=row]") !== null')) ? true : undefined,
    {
      what: 'the results screen loaded',
    },
  );
  await clickAt(await pointOf(driver, origin, 'button', '📄 TXT'));
  const failure = await eventually(async () => (await page('return window.__toasts')).find((text) => text.startsWith('Could not save')), {
    what: 'the notification of the failed export',
    ms: 20_000,
  });
  assert.equal(failure, `Could not save U13_Girls_results.txt: the folder ${DOWNLOADS} is full`);

  freeDisk(DOWNLOADS);
  execFileSync('mount', ['-o', 'remount,ro', DOWNLOADS], { encoding: 'utf8', stdio: 'pipe' });
  await clickAt(await pointOf(driver, origin, 'button', '📄 TXT'));
  const refused = await eventually(async () => (await page('return window.__toasts')).slice(1).find((text) => text.startsWith('Could not save')), {
    what: 'the notification of the refused export',
    ms: 20_000,
  });
  assert.equal(refused, `Could not save U13_Girls_results.txt: the folder ${DOWNLOADS} is read-only`);
  console.log(`     export into a full, then a read-only Downloads folder: "${failure}", "${refused}"`);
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
