// Imports a 2,000-row CSV file through the athlete import wizard of the browser front-end
// (`vexo --serve` with Chromium): file chooser, mapping, preview and the import itself, with
// four new teams from the team column and automatic allocation into six races. Target: under 10 s.
// Its floor, in the same run: the statements that such an import cannot do without (one athlete
// and one race entry a row), sent straight to the SQL bridge one after another from Node.
//
//   VEXO_BIN=build/vexo node bench/import/import-2000.mjs
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { runnerImport } from 'vite';

const ROWS = 2_000;
const TARGET_MS = 10_000;
const TEAMS = ['Hillcrest Harriers', 'Riverside AC', 'Eastfield Academy', 'Westville Wolves'];
const RACES = [
  ['Girls U13', 'F', 'U13'], ['Boys U13', 'M', 'U13'], ['Girls U15', 'F', 'U15'],
  ['Boys U15', 'M', 'U15'], ['Women', 'F', 'U17,U20,Senior'], ['Men', 'M', 'U17,U20,Senior'],
];

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { CHROMIUM_PATH, CHROMIUM_ARGS } = await load('../../tests/support/chromium-flags.ts');
const { waitForSetUp } = await load('../../tests/support/set-up-finished.ts');

function importFile(folder) {
  const lines = ['First Name,Last Name,Date of Birth,Gender,Club,Bib'];
  for (let i = 0; i < ROWS; i++) {
    const year = 2006 + (i % 8);
    const dob = `${year}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    lines.push(`Runner${i},"Surname ${i}, Jr.",${dob},${i % 2 ? 'M' : 'F'},${TEAMS[i % TEAMS.length]},${i + 1}`);
  }
  const path = join(folder, 'athletes-2000.csv');
  writeFileSync(path, lines.join('\r\n') + '\r\n');
  return path;
}

// The floor: each row's athlete and race entry, one statement after another, into a meeting of its own.
async function bareStatements(sql) {
  const [, meetingId] = await sql("INSERT INTO meetings (name, date, venue) VALUES ('Floor', '2025-05-09', 'Park')");
  const [, raceId] = await sql("INSERT INTO races (meeting_id, name, distance_km) VALUES (?, 'Floor', 3)", [meetingId]);
  const begin = performance.now();
  for (let i = 0; i < ROWS; i++) {
    const [, athleteId] = await sql('INSERT INTO athletes (meeting_id, first_name, last_name, gender, bib_number) VALUES (?, ?, ?, ?, ?)', [meetingId, `Runner${i}`, `Surname ${i}`, 'F', i + 1]);
    await sql('INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, athleteId]);
  }
  return performance.now() - begin;
}

const folder = mkdtempSync(join(tmpdir(), 'vexo-import-bench-'));
const server = await startVexoServer();
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
try {
  const file = importFile(folder);
  const page = await browser.newPage({ viewport: { width: 1000, height: 680 } });
  await page.goto(server.url);
  await waitForSetUp((query) => server.invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query, values: [] }));
  const sql = (query, values = []) => server.invoke('plugin:sql|execute', { db: 'sqlite:vexo.db', query, values });
  const [, meetingId] = await sql("INSERT INTO meetings (name, date, venue) VALUES ('Bench XC', '2025-05-09', 'Park')");
  for (const [name, gender, ages] of RACES) {
    await sql('INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter) VALUES (?, ?, 3, ?, ?)', [meetingId, name, gender, ages]);
  }
  await page.goto('about:blank');
  await page.goto(server.urlFor(`/meeting/${meetingId}`));
  await page.getByRole('region', { name: 'Teams' }).waitFor();
  await page.getByRole('complementary').getByRole('button', { name: /Import/ }).click();

  const wizard = page.getByRole('dialog');
  const started = performance.now();
  const chooser = page.waitForEvent('filechooser');
  await wizard.getByRole('button', { name: /Click to browse for a CSV file/ }).click();
  await (await chooser).setFiles(file);
  await wizard.getByRole('button', { name: 'Next →' }).click();
  await wizard.getByRole('button', { name: `Import ${ROWS} Athletes` }).click();
  const previewed = performance.now();
  await wizard.getByText(`${ROWS} athletes imported`).waitFor({ timeout: 120_000 });
  const finished = performance.now();

  const [{ athletes }] = await server.invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT COUNT(*) AS athletes FROM athletes', values: [] });
  const [{ entries }] = await server.invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT COUNT(*) AS entries FROM race_entries', values: [] });
  const total = finished - started;
  const floor = await bareStatements(sql);
  console.log(`file to preview: ${(previewed - started).toFixed(0)} ms`);
  console.log(`import of ${ROWS} rows: ${(finished - previewed).toFixed(0)} ms (${athletes} athletes, ${entries} race entries)`);
  console.log(`floor, ${ROWS} athletes and their entries as bare statements: ${floor.toFixed(0)} ms`);
  console.log(`end to end: ${total.toFixed(0)} ms, ${(total / floor).toFixed(2)}× the floor — target under ${TARGET_MS} ms: ${total < TARGET_MS ? 'met' : 'MISSED'}`);
  if (athletes !== ROWS) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
  rmSync(folder, { recursive: true, force: true });
}
