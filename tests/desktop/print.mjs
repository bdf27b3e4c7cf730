// Printing from the desktop window, as a user prints: the program started normally (a window that
// WebKitWebDriver drives shows no print dialog at all), real clicks with xdotool, the system's
// print dialog, its "Print to File", and the PDF it writes, read back with poppler's tools.
// Where each button sits is learnt first in a driven window on the same data and the same window
// size, whose layout the normal start repeats. Needs what tests/desktop/smoke.mjs needs (run it
// through tests/desktop/run-smoke). Prints one closing line "N passed, N failed".
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { assert, check, eventually, runChecks, sleep } from './harness.mjs';
import { meetingFile } from './page-calls.mjs';
import { startDriver } from './webdriver.mjs';
import { geometry, windowsTitled, xdotool } from './x11.mjs';

const require = createRequire(import.meta.url);
const { By } = require('selenium-webdriver');

const VEXO_BIN = process.env.VEXO_BIN;
const TITLE = 'VEXO \u2014 Brackenfold';
// A folder of its own for this file's program, made afresh at each run: its database, and the
// PDFs that "Print to File" writes into the program's working folder.
const CONFIG_HOME = join(process.env.HOME, 'print-config');
const PRINTED = join(process.env.HOME, 'printed');
const env = { XDG_CONFIG_HOME: CONFIG_HOME };
// The "Print to File" row of GTK's print dialog, from the dialog's top left corner: the first and
// only printer of a machine without a print server.
const PRINT_TO_FILE = { x: 83, y: 86 };

if (!VEXO_BIN || !existsSync(VEXO_BIN)) throw new Error(`VEXO_BIN does not name the program: ${VEXO_BIN}`);
if (!process.env.DISPLAY) throw new Error('no DISPLAY: run this through tests/desktop/run-smoke');
for (const folder of [CONFIG_HOME, PRINTED]) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
}

// The clicks that reach each print button from the meeting list, and what each print must hold:
// its pages, its text, and where its leftmost word sits (mm from the sheet's left edge), which
// shows the document's own page margins were used: the programme's 20 mm and its body's 8 px, the
// programme page's 18 mm, the labels' 10 mm with a label's frame and inner space, the sheets' 12 mm.
// A print whose failure the screen reports says why in a driven window.
const PX = 25.4 / 96;
const PT = 25.4 / 72;
const STEPS = [
  { xpath: "//article//button[normalize-space()='Open']" },
  { xpath: "//*[self::a or self::button][contains(normalize-space(), 'Reports')]" },
  {
    xpath: "//button[contains(normalize-space(), 'Print Programme')]",
    print: 'programme',
    reported: true,
    pages: 1,
    left: 20 + 8 * PX,
    text: ['Programme of the Day', 'Open Mixed', '09:30'],
  },
  { xpath: "//button[@role='tab'][contains(normalize-space(), 'Labels')]" },
  {
    xpath: "//button[contains(normalize-space(), 'Print Labels')]",
    print: 'labels',
    pages: 1,
    left: 10 + 0.5 * PT + 2.5,
    text: ['Dube, Lindiwe', 'Botha, Pieter', 'Naidoo, Anaya', '000101', '000102', '000103'],
  },
  { xpath: "//button[@role='tab'][contains(normalize-space(), 'Sheets')]" },
  // A race without entries gets 20 positions, 8 to a sheet with the default label layout.
  {
    xpath: "//button[contains(normalize-space(), 'Print All Sheets')]",
    print: 'sheets',
    reported: true,
    pages: 3,
    left: 12,
    text: ['Label Collecting Sheets', 'Open Mixed (Printed Cup 2026-03-14) Page 1', 'Page 3'],
  },
  { xpath: "//*[self::a or self::button][contains(normalize-space(), 'Program') and not(contains(normalize-space(), 'Programme'))]" },
  {
    xpath: "//main//button[contains(normalize-space(), 'Print Programme')]",
    print: 'programme page',
    reported: true,
    pages: 1,
    left: 18,
    text: ['Programme of the Day', '14/03/2026'],
  },
];
const AUTOMATED_PRINT = 'Print failed: a window under automation opens no print dialog';
// How far a word's box may sit from where its layout puts it: glyphs have side bearings.
const LEFT_TOLERANCE_MM = 0.5;

// The meeting, and where each step's button is, from a driven window.
async function learnTheWay() {
  const { driver, stop } = await startDriver(VEXO_BIN, { env });
  const { sql } = meetingFile(() => driver);
  try {
    // The interface creates its tables once its page has loaded.
    await eventually(() => sql("INSERT INTO meetings (name, date, venue) VALUES ('Printed Cup', '2026-03-14', 'Loopback Park')"), {
      what: 'the schema',
      ms: 20_000,
    });
    for (const [query, values] of [
      ["INSERT INTO teams (meeting_id, name, short_code) VALUES (1, 'Harriers', 'HAR')", []],
      ["INSERT INTO races (meeting_id, name, distance_km, start_time) VALUES (1, 'Open Mixed', 4, '09:30')", []],
      [
        'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, bib_number) VALUES (1, 1, ?, ?, ?, ?)',
        ['Lindiwe', 'Dube', 'F', 101],
      ],
      [
        'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, bib_number) VALUES (1, 1, ?, ?, ?, ?)',
        ['Pieter', 'Botha', 'M', 102],
      ],
      [
        'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, bib_number) VALUES (1, 1, ?, ?, ?, ?)',
        ['Anaya', 'Naidoo', 'F', 103],
      ],
    ]) {
      await sql(query, values);
    }
    await driver.get('vexo://app/');
    const points = [];
    for (const step of STEPS) {
      const button = await eventually(
        async () => {
          const found = await driver.findElement(By.xpath(step.xpath));
          return (await found.isDisplayed()) && (await found.isEnabled()) ? found : undefined;
        },
        { what: step.xpath },
      );
      const rect = await button.getRect();
      points.push({ x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) });
      // A driven window opens no print dialog, so the page stays as it was.
      await button.click();
      if (step.reported) {
        await eventually(
          async () => {
            const notices = await driver.findElements(By.css('.toast'));
            for (const notice of notices) if ((await notice.getText()).includes(AUTOMATED_PRINT)) return true;
            return undefined;
          },
          { what: `"${AUTOMATED_PRINT}" after ${step.print}` },
        );
      }
      await sleep(300);
    }
    return points;
  } finally {
    await Promise.race([driver.quit().catch(() => {}), sleep(10_000)]);
    stop();
    await eventually(() => (windowsTitled(TITLE).length === 0 ? true : undefined), { what: 'the driven window to close', ms: 20_000 });
  }
}

const pdfinfo = (path, pages) => execFileSync('pdfinfo', pages ? ['-f', '1', '-l', String(pages), path] : [path], { encoding: 'utf8' });
const pdftext = (path) => execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
// The left edge of the first page's leftmost word, in mm.
const leftmostWordMm = (path) => {
  const boxes = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', path, '-'], { encoding: 'utf8' });
  const lefts = [...boxes.matchAll(/<word xMin="([\d.]+)"/g)].map((m) => Number(m[1]));
  assert.ok(lefts.length > 0, 'no word on the first page');
  return Math.min(...lefts) * PT;
};

// The file that "Print to File" writes, once its size has stopped changing.
async function printedFile() {
  const path = join(PRINTED, 'output.pdf');
  let last = -1;
  return eventually(
    () => {
      if (!existsSync(path)) return undefined;
      const size = statSync(path).size;
      if (size === 0 || size !== last) {
        last = size;
        return undefined;
      }
      return path;
    },
    { what: 'the printed PDF', ms: 30_000 },
  );
}

let points;
let program;
let window;

check('a driven window learns where the print buttons are', async () => {
  points = await learnTheWay();
  assert.equal(points.length, STEPS.length);
});

check('started normally, the program opens its window', async () => {
  program = spawn(VEXO_BIN, [], { cwd: PRINTED, env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'inherit'] });
  window = await eventually(() => windowsTitled(TITLE)[0], { what: 'the window', ms: 20_000 });
  assert.deepEqual(geometry(window), { width: 1000, height: 680, viewable: true });
  await sleep(4000);
});

// Each print, with the clicks since the one before that lead to its button.
for (const [index, step] of STEPS.entries()) {
  if (!step.print) continue;
  const from = STEPS.findLastIndex((earlier, i) => i < index && earlier.print) + 1;
  check(`"${step.print}" opens the system's print dialog, whose Print to File writes the PDF`, async () => {
    assert.ok(points && window, 'no window to click in');
    for (let i = from; i <= index; i += 1) {
      const { x, y } = points[i];
      xdotool(['mousemove', '--window', window, String(x), String(y), 'click', '1']);
      if (i < index) await sleep(2500);
    }
    const dialog = await eventually(() => windowsTitled('Print')[0], { what: 'the print dialog', ms: 20_000 });
    await sleep(1000);
    // A double click on the printer prints at once, to "output.pdf" in the working folder.
    xdotool(['mousemove', '--window', dialog, String(PRINT_TO_FILE.x), String(PRINT_TO_FILE.y), 'click', '--repeat', '2', '--delay', '120', '1']);
    await eventually(() => (windowsTitled('Print').length === 0 ? true : undefined), { what: 'the dialog to close', ms: 20_000 });
    const file = await printedFile();
    const kept = join(PRINTED, `${step.print.replace(' ', '-')}.pdf`);
    renameSync(file, kept);

    const pages = Number(/^Pages:\s+(\d+)$/m.exec(pdfinfo(kept))[1]);
    assert.equal(pages, step.pages);
    // Every page an A4 sheet, as the documents are laid out.
    const sizes = [...pdfinfo(kept, pages).matchAll(/^Page\s+\d+ size:\s+(.+)$/gm)].map((m) => m[1]);
    assert.deepEqual(sizes, Array(pages).fill('595 x 842 pts (A4)'));
    const text = pdftext(kept);
    for (const expected of step.text) assert.ok(text.includes(expected), `"${expected}" is not on the page:\n${text}`);
    const left = leftmostWordMm(kept);
    assert.ok(
      Math.abs(left - step.left) <= LEFT_TOLERANCE_MM,
      `the leftmost word is ${left.toFixed(2)} mm from the edge, not ${step.left.toFixed(2)} mm`,
    );
  });
}

let ok = false;
try {
  ok = await runChecks();
} finally {
  program?.kill();
}
process.exit(ok ? 0 : 1);
