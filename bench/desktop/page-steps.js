// Steps that run inside the interface's page, the same in the desktop window (through WebDriver)
// and in Chromium (through Playwright). Each is self-contained, since it is sent as source text,
// and calls the native side only through the page's own window.__VEXO_INVOKE__.

/** The start page's meeting list shown and the database set up; when it was first painted. */
export async function startPageShown({ setUpFinished }) {
  const invoke = window.__VEXO_INVOKE__;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  for (;;) {
    const count = [...document.querySelectorAll('body *')].some(
      (node) => node.children.length === 0 && /^\d+ meetings?$/.test(node.textContent.trim()),
    );
    const ready =
      count &&
      (await invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: setUpFinished, values: [] }).then(
        (rows) => rows[0].n === 1,
        () => false,
      ));
    if (ready) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await frame();
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return { shownAt: performance.timeOrigin + performance.now(), firstPaintAt: paint ? performance.timeOrigin + paint.startTime : null };
}

/** A meeting of `athletes` athletes (bibs 1…) with one active race whose first `recorded` are placed. */
export async function seedRace({ athletes, recorded }) {
  const invoke = window.__VEXO_INVOKE__;
  const db = 'sqlite:vexo.db';
  const run = async (query, values = []) => (await invoke('plugin:sql|execute', { db, query, values }))[1];
  const meetingId = await run("INSERT INTO meetings (name, date, venue) VALUES ('Bench XC', '2025-05-17', 'Bench Park')");
  const teams = [];
  for (const code of ['BEN', 'HIL', 'RIV', 'EAS'])
    teams.push(await run('INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, `${code} Club`, code]));
  const raceId = await run("INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'Open', 5, 'active')", [meetingId]);
  for (let start = 0; start < athletes; start += 200) {
    const part = Array.from({ length: Math.min(200, athletes - start) }, (_, i) => start + i + 1);
    await run(
      `INSERT INTO athletes (meeting_id, team_id, first_name, last_name, age_category, bib_number) VALUES ${part.map(() => '(?, ?, ?, ?, ?, ?)').join(', ')}`,
      part.flatMap((bib) => [meetingId, teams[bib % teams.length], `First${bib}`, `Last${bib}`, 'Senior', bib]),
    );
  }
  await run(
    `INSERT INTO finishes (race_id, place, athlete_id, finish_time)
      SELECT ?, bib_number, id, printf('%02d:%02d', 15 + bib_number / 60, bib_number % 60) FROM athletes WHERE meeting_id = ? AND bib_number <= ?`,
    [raceId, meetingId, recorded],
  );
  return { meetingId, raceId };
}

/**
 * Goes to `path` inside the interface, as its own links do, and times it until `rows` rows match
 * `selector` and the frame that shows them has been painted.
 */
export async function openScreen({ path, selector, rows }) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const begin = performance.now();
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
  await new Promise((resolve) => {
    const look = () => (document.querySelectorAll(selector).length >= rows ? resolve() : setTimeout(look, 5));
    look();
  });
  await frame();
  return performance.now() - begin;
}

/**
 * Scans `bibs` into the open capture screen, one every `intervalMs`, as a scanner's Enter submits
 * the field, and answers the time from each submission to the frame that first shows its row.
 */
export async function scanBibs({ bibs, intervalMs }) {
  const field = document.querySelector('input.scan-field');
  const body = document.querySelector('.finish-table [role=rowgroup]:last-child');
  const entered = new Map();
  const shown = new Map();
  // The list draws only the rows in view and draws them again as it scrolls: only the first
  // drawing of a scanned bib's row counts, and rows of other bibs not at all.
  const scanned = new Set(bibs);
  const observer = new MutationObserver((records) => {
    const added = records
      .flatMap((record) =>
        [...record.addedNodes].flatMap((node) =>
          node instanceof HTMLElement
            ? [...(node.matches('.finish') ? [node] : node.querySelectorAll('.finish'))].map(
                (row) => row.querySelector('.chip')?.textContent?.trim() ?? '',
              )
            : [],
        ),
      )
      .filter((bib) => scanned.has(bib) && entered.has(bib));
    if (added.length) requestAnimationFrame(() => added.forEach((bib) => shown.has(bib) || shown.set(bib, performance.now())));
  });
  observer.observe(body, { childList: true, subtree: true });
  const start = performance.now();
  for (const [i, bib] of bibs.entries()) {
    const wait = start + i * intervalMs - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    field.value = bib;
    entered.set(bib, performance.now());
    field.form.requestSubmit();
  }
  const end = performance.now() + 120_000;
  const missing = () => bibs.filter((bib) => !shown.has(bib));
  while (missing().length > 0 && performance.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
  observer.disconnect();
  if (missing().length > 0) throw new Error(`${missing().length} of ${bibs.length} scans never showed a row`);
  return bibs.map((bib) => shown.get(bib) - entered.get(bib));
}
