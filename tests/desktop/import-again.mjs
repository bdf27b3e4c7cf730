// An import killed half way and run again, in the desktop window as an organiser meets it: 2,000
// pasted rows, the program killed while it stores them, started again on the same file, and the
// same rows imported once more. The second import must store only what the first did not, and
// leave every athlete of the file stored once and entered in the race that fits. Needs what
// tests/desktop/smoke.mjs needs (run it through tests/desktop/run-smoke). Prints one closing
// line "N passed, N failed".
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { assert, check, eventually, runChecks } from './harness.mjs';
import { meetingFile } from './page-calls.mjs';
import { startDriver } from './webdriver.mjs';
import { windowsTitled } from './x11.mjs';

const VEXO_BIN = process.env.VEXO_BIN;
const TITLE = 'VEXO \u2014 Brackenfold';
// A configuration folder of its own, made afresh at each run.
const CONFIG_HOME = join(process.env.HOME, 'import-again-config');
const env = { XDG_CONFIG_HOME: CONFIG_HOME };
const ROWS = 2_000;
// The first import is killed once its first batch of athletes is stored: well inside the run.
const KILL_AT = 250;
const TEAMS = ['Hillcrest Harriers', 'Riverside AC', 'Eastfield Academy', 'Westville Wolves'];
const RACES = [
  ['Girls U15', 'F', 'U13,U15'],
  ['Boys U15', 'M', 'U13,U15'],
  ['Women', 'F', 'U17,U20,Senior'],
  ['Men', 'M', 'U17,U20,Senior'],
];

if (!VEXO_BIN || !existsSync(VEXO_BIN)) throw new Error(`VEXO_BIN does not name the program: ${VEXO_BIN}`);
if (!process.env.DISPLAY) throw new Error('no DISPLAY: run this through tests/desktop/run-smoke');
rmSync(CONFIG_HOME, { recursive: true, force: true });
mkdirSync(CONFIG_HOME, { recursive: true });

function pastedRows() {
  const lines = ['First Name\tLast Name\tDate of Birth\tGender\tClub\tBib'];
  for (let i = 0; i < ROWS; i++) {
    const year = 2006 + (i % 8);
    const dob = `${year}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    lines.push(`Runner${i}\tSurname ${i}\t${dob}\t${i % 2 ? 'M' : 'F'}\t${TEAMS[i % TEAMS.length]}\t${i + 1}`);
  }
  return lines.join('\n');
}

const count = async ({ select }, query) => (await select(query))[0].n;

// Runs in the page: from the set-up screen, through the wizard's paste tab, to its preview. Answers
// the preview's notes and the label of its import button.
async function previewPasted(text) {
  const until = async (find, what) => {
    const end = performance.now() + 30_000;
    for (;;) {
      const found = find();
      if (found) return found;
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  };
  const button = (test) => () => [...document.querySelectorAll('button')].find((b) => test(b.textContent.trim()) && !b.disabled);
  (
    await until(
      button((t) => t === '📥 Import'),
      'the import button',
    )
  ).click();
  (await until(() => [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.includes('Paste')), 'the paste tab')).click();
  const box = await until(() => document.querySelector('textarea'), 'the paste box');
  box.value = text;
  box.dispatchEvent(new Event('input', { bubbles: true }));
  (
    await until(
      button((t) => t === 'Next →'),
      'Next on the source step',
    )
  ).click();
  await until(() => document.querySelector('[role=dialog] select'), 'the mapping step');
  (
    await until(
      button((t) => t === 'Next →'),
      'Next on the mapping step',
    )
  ).click();
  const start = await until(
    button((t) => /^Import \d+ Athletes$/.test(t)),
    'the preview',
  );
  const notes = [...document.querySelectorAll('[role=dialog] [role=note]')].map((n) => n.textContent.trim());
  return { notes, label: start.textContent.trim() };
}

async function openProgram() {
  const session = await startDriver(VEXO_BIN, { env });
  await session.driver.manage().setTimeouts({ script: 60_000 });
  await eventually(() => windowsTitled(TITLE)[0], { what: 'the window', ms: 20_000 });
  return session;
}

async function openMeeting(driver, meetingId) {
  await driver.executeScript('location.href = arguments[0];', `vexo://app/meeting/${meetingId}`);
  await eventually(async () => ((await driver.executeScript('return document.body.textContent')).includes('Teams') ? true : undefined), {
    what: "the meeting's set-up screen",
    ms: 20_000,
  });
}

// WebKitWebDriver starts the program as its own child.
const programOf = (driverPid) =>
  Number(
    execFileSync('pgrep', ['-P', String(driverPid), '-x', 'vexo'], { encoding: 'utf8' })
      .trim()
      .split('\n')[0],
  );

const text = pastedRows();
let meetingId;
let storedBeforeKill;

check('an import of 2,000 pasted rows is killed while it stores them', async () => {
  const session = await openProgram();
  const { driver } = session;
  const file = meetingFile(() => driver);
  try {
    meetingId = await eventually(() => file.sql("INSERT INTO meetings (name, date, venue) VALUES ('Cut Short XC', '2026-04-18', 'Park')"), {
      what: 'the schema',
      ms: 20_000,
    });
    for (const [name, gender, ages] of RACES) {
      await file.sql('INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter) VALUES (?, ?, 3, ?, ?)', [
        meetingId,
        name,
        gender,
        ages,
      ]);
    }
    await openMeeting(driver, meetingId);
    const preview = await driver.executeAsyncScript(
      `const [text, done] = arguments; (${previewPasted})(text).then(done, (e) => done({ error: String(e) }));`,
      text,
    );
    assert.equal(preview.label, `Import ${ROWS} Athletes`, JSON.stringify(preview));
    await driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click();`, preview.label);
    await eventually(async () => ((await count(file, 'SELECT count(*) AS n FROM athletes')) >= KILL_AT ? true : undefined), {
      what: `${KILL_AT} stored athletes`,
      ms: 60_000,
    });
    process.kill(programOf(session.pid), 'SIGKILL');
  } finally {
    session.stop();
    await eventually(() => (windowsTitled(TITLE).length === 0 ? true : undefined), { what: 'the killed window to close', ms: 20_000 });
  }
});

check('started again, the same rows import only the athletes the first import did not store', async () => {
  assert.ok(meetingId, 'no meeting was made');
  const session = await openProgram();
  const { driver } = session;
  const file = meetingFile(() => driver);
  try {
    storedBeforeKill = await eventually(() => count(file, 'SELECT count(*) AS n FROM athletes'), { what: 'the reopened file', ms: 20_000 });
    assert.ok(storedBeforeKill >= KILL_AT && storedBeforeKill < ROWS, `the kill came at ${storedBeforeKill} stored athletes, not inside the import`);
    // Rows are committed in batches of 250, each whole or not at all.
    assert.equal(storedBeforeKill % 250, 0, `${storedBeforeKill} stored athletes are not whole batches`);
    await openMeeting(driver, meetingId);
    const preview = await driver.executeAsyncScript(
      `const [text, done] = arguments; (${previewPasted})(text).then(done, (e) => done({ error: String(e) }));`,
      text,
    );
    const rest = ROWS - storedBeforeKill;
    assert.ok(
      preview.notes.includes(`${storedBeforeKill} athletes are already in the meeting (same name, team and date of birth) — they will be skipped.`),
      JSON.stringify(preview),
    );
    assert.equal(preview.label, `Import ${rest} Athletes`);
    await driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click();`, preview.label);
    await eventually(
      async () =>
        (await driver.executeScript("return document.querySelector('[role=dialog]')?.textContent ?? ''")).includes(`${rest} athletes imported`)
          ? true
          : undefined,
      { what: `"${rest} athletes imported"`, ms: 60_000 },
    );

    assert.equal(await count(file, 'SELECT count(*) AS n FROM athletes'), ROWS);
    assert.equal(await count(file, 'SELECT count(DISTINCT first_name) AS n FROM athletes'), ROWS, 'an athlete is stored twice');
    assert.equal(await count(file, 'SELECT count(*) AS n FROM teams'), TEAMS.length, 'a team is stored twice');
    assert.equal(await count(file, 'SELECT count(DISTINCT athlete_id) AS n FROM race_entries'), ROWS, 'an athlete is in no race');
    assert.equal(await count(file, 'SELECT count(*) AS n FROM race_entries'), ROWS, 'an athlete is entered twice');
    assert.deepEqual(await file.select('PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);
  } finally {
    await driver.quit().catch(() => {});
    session.stop();
    await eventually(() => (windowsTitled(TITLE).length === 0 ? true : undefined), { what: 'the window to close', ms: 20_000 });
  }
});

process.exit((await runChecks()) ? 0 : 1);
