// The meeting set-up screen worked with the keyboard alone in the desktop window, with real key
// presses (XTEST through xdotool) to the window: the team entries as a list box whose ✎ and ✕
// follow their entry, Escape closing each dialog as its Cancel does with the focus back on the
// button that opened it, and a time field that shows empty and takes typed digits. Needs what
// tests/desktop/smoke.mjs needs (run it through tests/desktop/run-smoke). Prints one closing line
// "N passed, N failed".
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { assert, check, eventually, runChecks, sleep } from './harness.mjs';
import { meetingFile } from './page-calls.mjs';
import { startDriver } from './webdriver.mjs';
import { windowsTitled, xdotool } from './x11.mjs';

const VEXO_BIN = process.env.VEXO_BIN;
const TITLE = 'VEXO \u2014 Brackenfold';
// A configuration folder of its own, made afresh at each run.
const CONFIG_HOME = join(process.env.HOME, 'keyboard-config');
const TEAMS = [
  ['Alpha Harriers', 'ALP'],
  ['Bravo AC', 'BRV'],
  ['Charlie Club', 'CHC'],
];

if (!VEXO_BIN || !existsSync(VEXO_BIN)) throw new Error(`VEXO_BIN does not name the program: ${VEXO_BIN}`);
if (!process.env.DISPLAY) throw new Error('no DISPLAY: run this through tests/desktop/run-smoke');
rmSync(CONFIG_HOME, { recursive: true, force: true });
mkdirSync(CONFIG_HOME, { recursive: true });

const session = startDriver(VEXO_BIN, { env: { XDG_CONFIG_HOME: CONFIG_HOME } });
session.catch(() => {});
let driver;
let meetingId;

/** What holds the page's focus: its name for assistive technology, else its text; and where it is. */
const focused = () =>
  driver.executeScript(`const el = document.activeElement;
    return {
      name: el?.getAttribute('aria-label') ?? el?.textContent.trim().replace(/\\s+/g, ' ') ?? '',
      shown: el ? getComputedStyle(el.closest('.team-actions') ?? el).opacity : '',
      dialog: document.querySelector('[role=dialog], [role=alertdialog]')?.getAttribute('role') ?? null,
    };`);

/** A key as the user presses it, then the page's state once `ready` holds of it. */
async function press(key, ready, what) {
  xdotool(['key', '--clearmodifiers', key]);
  return eventually(
    async () => {
      const now = await focused();
      return ready(now) ? now : undefined;
    },
    { what: `${what} after ${key}`, ms: 5000 },
  );
}

const shownTeam = () => driver.executeScript(`return document.querySelector('.athletes-panel h2')?.textContent.trim() ?? ''`);

check('the program opens a meeting with three teams, the window taking the keyboard', async () => {
  ({ driver } = await session);
  const [window] = await eventually(
    () => {
      const found = windowsTitled(TITLE);
      return found.length ? found : undefined;
    },
    { what: 'the window', ms: 20_000 },
  );
  const { sql } = meetingFile(() => driver);
  meetingId = await eventually(() => sql("INSERT INTO meetings (name, date, venue) VALUES ('Keyboard XC', '2026-05-09', 'Park')"), {
    what: 'the schema',
    ms: 20_000,
  });
  for (const [name, code] of TEAMS) {
    const team = await sql('INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, name, code]);
    await sql("INSERT INTO athletes (meeting_id, team_id, first_name, last_name) VALUES (?, ?, 'Runner', ?)", [meetingId, team, `of ${code}`]);
  }
  await driver.executeScript('location.href = arguments[0];', `vexo://app/meeting/${meetingId}`);
  assert.equal(
    await eventually(async () => ((await shownTeam()) === 'Alpha Harriers' ? 'Alpha Harriers' : undefined), {
      what: 'the set-up screen',
      ms: 20_000,
    }),
    'Alpha Harriers',
  );
  xdotool(['windowfocus', '--sync', window]);
  await driver.executeScript(`[...document.querySelectorAll('.teams-panel button')].find((b) => b.textContent.trim() === '+ Add').focus();`);
});

check('Tab reaches the selected team; the arrows move between teams; Enter and Space select', async () => {
  assert.ok(meetingId, 'no meeting was opened');
  await press('Tab', (f) => f.name === 'ALP Alpha Harriers 1', 'the selected team');
  await press('Down', (f) => f.name === 'BRV Bravo AC 1', 'the next team');
  assert.equal(await shownTeam(), 'Alpha Harriers', 'an arrow key selected a team');
  xdotool(['key', 'Return']);
  await eventually(async () => ((await shownTeam()) === 'Bravo AC' ? true : undefined), { what: 'Bravo AC shown after Enter' });
  await press('Down', (f) => f.name === 'CHC Charlie Club 1', 'the last team');
  xdotool(['key', 'space']);
  await eventually(async () => ((await shownTeam()) === 'Charlie Club' ? true : undefined), { what: 'Charlie Club shown after Space' });
  await press('Down', (f) => f.name === 'CHC Charlie Club 1', 'the last team still');
  await press('Home', (f) => f.name === 'ALP Alpha Harriers 1', 'the first team');
  await press('End', (f) => f.name === 'CHC Charlie Club 1', 'the last team');
  await press('Up', (f) => f.name === 'BRV Bravo AC 1', 'the middle team');
});

check('✎ and ✕ show and take the focus after their team; Escape closes their dialogs and gives the focus back', async () => {
  assert.ok(meetingId, 'no meeting was opened');
  await press('Tab', (f) => f.name === 'Edit Bravo AC' && f.shown === '1', '✎ shown and focused');
  await press('Return', (f) => f.dialog === 'dialog', 'the Edit Team dialog');
  xdotool(['type', '--delay', '20', 'changed']);
  await press('Escape', (f) => f.dialog === null && f.name === 'Edit Bravo AC' && f.shown === '1', 'the dialog closed, the focus on ✎');
  await press('Tab', (f) => f.name === 'Delete Bravo AC' && f.shown === '1', '✕ shown and focused');
  await press('Return', (f) => f.dialog === 'alertdialog', 'the Delete Team question');
  await press('Escape', (f) => f.dialog === null && f.name === 'Delete Bravo AC', 'the question closed, the focus on ✕');
  await press('Tab', (f) => !f.name.includes('Bravo'), 'the focus past the team list');
  const { select } = meetingFile(() => driver);
  assert.deepEqual(
    await select('SELECT name FROM teams ORDER BY name'),
    TEAMS.map(([name]) => ({ name })),
  );
});

check('the start time of a new race shows empty, takes typed digits, and Escape closes the form', async () => {
  assert.ok(meetingId, 'no meeting was opened');
  await driver.executeScript(`[...document.querySelectorAll('aside .nav-entry')].find((b) => b.textContent.includes('Races')).click();`);
  await eventually(
    async () =>
      (await driver.executeScript(`return !![...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '+ Add Race')`))
        ? true
        : undefined,
    {
      what: 'the races view',
    },
  );
  await driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '+ Add Race').focus();`);
  await press('Return', (f) => f.dialog === 'dialog', 'the race form');
  const startTime = () =>
    driver.executeScript(`const label = [...document.querySelectorAll('[role=dialog] label')].find((l) => l.textContent.trim() === 'Start Time');
      const field = document.getElementById(label.htmlFor);
      return { type: field.type, value: field.value, placeholder: field.placeholder, focused: document.activeElement === field };`);
  assert.deepEqual(await startTime(), { type: 'text', value: '', placeholder: 'HH:MM', focused: false });
  await driver.executeScript(`const label = [...document.querySelectorAll('[role=dialog] label')].find((l) => l.textContent.trim() === 'Start Time');
    document.getElementById(label.htmlFor).focus();`);
  xdotool(['key', '--delay', '30', '9', '3', '0']);
  await eventually(async () => ((await startTime()).value === '09:30' ? true : undefined), { what: '09:30 in the start time' });
  await press('Escape', (f) => f.dialog === null && f.name === '+ Add Race', 'the form closed, the focus on "+ Add Race"');
  const { select } = meetingFile(() => driver);
  assert.deepEqual(await select('SELECT count(*) AS n FROM races'), [{ n: 0 }]);
});

let ok = false;
try {
  ok = await runChecks();
} finally {
  const started = await session.catch(() => null);
  if (started) {
    await Promise.race([started.driver.quit().catch(() => {}), sleep(10_000)]);
    started.stop();
  }
}
process.exit(ok ? 0 : 1);
