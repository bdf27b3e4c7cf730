// Steps of the championship benchmark that run inside the interface's page, the same in the
// desktop window and in Chromium. Each is self-contained, since it is sent as source text.

/**
 * Starts timing the main thread: a timer asks to run every 10 ms, and each gap between two runs
 * is how long the page could not run anything (WebKit has no 'longtask' entries).
 */
export async function startProbe({ later = false } = {}) {
  window.__startGapProbe = () => {
    const probe = { last: performance.now(), maxGap: 0, busy: 0, on: true };
    const tick = () => {
      const now = performance.now();
      const gap = now - probe.last;
      probe.maxGap = Math.max(probe.maxGap, gap);
      probe.busy += Math.max(0, gap - 10);
      probe.last = now;
      if (probe.on) setTimeout(tick, 10);
    };
    setTimeout(tick, 10);
    window.__gapProbe = probe;
  };
  // Later: a step starts it itself, at the moment it measures from.
  if (!later) window.__startGapProbe();
}

/** The longest gap since startProbe, and the time the page was kept from running in all. */
export async function stopProbe() {
  const probe = window.__gapProbe;
  probe.on = false;
  return { maxGapMs: probe.maxGap, busyMs: probe.busy };
}

/** A meeting with `races` races (gender and category filters) and, when `athletes` > 0, that many athletes of `schools` schools. */
export async function seedMeeting({ races, athletes = 0, schools = 1 }) {
  const invoke = window.__VEXO_INVOKE__;
  const db = 'sqlite:vexo.db';
  const run = async (query, values = []) => (await invoke('plugin:sql|execute', { db, query, values }))[1];
  const meetingId = await run("INSERT INTO meetings (name, date, venue) VALUES ('Championship XC', '2025-05-09', 'Park')");
  for (const [name, gender, ages] of races) {
    await run('INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter) VALUES (?, ?, 3, ?, ?)', [meetingId, name, gender, ages]);
  }
  const teams = [];
  if (athletes > 0)
    for (let i = 0; i < schools; i++)
      teams.push(await run('INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, `School ${i}`, `S${i}`]));
  for (let start = 0; start < athletes; start += 200) {
    const part = Array.from({ length: Math.min(200, athletes - start) }, (_, i) => start + i + 1);
    await run(
      `INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number) VALUES ${part.map(() => '(?, ?, ?, ?, ?, ?, ?)').join(', ')}`,
      part.flatMap((bib) => [meetingId, teams[bib % teams.length], `First${bib}`, `Last${bib}`, bib % 2 ? 'M' : 'F', 'U13', bib]),
    );
  }
  return meetingId;
}

/**
 * From the set-up screen through the wizard's paste tab to its preview. The probe (armed by
 * startProbe({ later: true })) runs from the mapping step's "Next →" until every row of the
 * preview has been scrolled through; answers the time to the counters.
 */
export async function previewPasted({ text, rows, lastName }) {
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
  const next = await until(button('Next →'), 'Next on the mapping step');
  window.__startGapProbe?.();
  const started = performance.now();
  next.click();
  await until(button(`Import ${rows} Athletes`), 'the preview');
  const toCountersMs = performance.now() - started;
  const dialog = document.querySelector('[role=dialog]');
  const scroller = [...dialog.querySelectorAll('*')].find(
    (node) => node.scrollHeight > node.clientHeight + 50 && getComputedStyle(node).overflowY === 'auto',
  );
  for (let top = 0; top <= scroller.scrollHeight; top += scroller.clientHeight) {
    scroller.scrollTop = top;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }
  scroller.scrollTop = scroller.scrollHeight;
  await until(() => dialog.textContent.includes(lastName), 'the last row drawn');
  return { toCountersMs };
}

/** Clicks "Import <rows> Athletes" and times it to the done step. */
export async function importShown({ rows }) {
  const dialog = document.querySelector('[role=dialog]');
  const start = [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === `Import ${rows} Athletes`);
  const started = performance.now();
  start.click();
  for (;;) {
    if (dialog.textContent.includes(`${rows} athletes imported`)) return performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

/** As many bare sequential bridge calls as the import made. */
export async function bareLoop({ calls }) {
  const call = () => window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT 1 AS one', values: [] });
  await call();
  const started = performance.now();
  for (let i = 0; i < calls; i++) await call();
  return performance.now() - started;
}

export async function countStored({ meetingId }) {
  const count = async (sql) =>
    (await window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query: `SELECT COUNT(*) AS n FROM ${sql}`, values: [meetingId] }))[0]
      .n;
  return {
    athletes: await count('athletes WHERE meeting_id = ?'),
    teams: await count('teams WHERE meeting_id = ?'),
    entries: await count('race_entries e JOIN races r ON r.id = e.race_id WHERE r.meeting_id = ?'),
  };
}

/** Goes to the meeting's print centre, its labels view, as the interface's own links do. */
export async function openLabels({ meetingId, labels }) {
  history.pushState(null, '', `/meeting/${meetingId}/print`);
  dispatchEvent(new PopStateEvent('popstate'));
  const until = async (find) => {
    for (;;) {
      const found = find();
      if (found) return found;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  };
  // The tab is clicked again should the screen have been drawn anew under the first click.
  await until(() => {
    const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.includes('Labels'));
    if (tab && tab.getAttribute('aria-selected') !== 'true') tab.click();
    return document.body.textContent.includes(`${labels} labels will be printed.`);
  });
}

/**
 * Clicks "🖨 Print Labels" `clicks` times, `apartMs` apart, as a user does when nothing seems to
 * happen, and watches the page for `watchMs`: the print frames added, and how many of them came
 * while the first print was still on its way to the print dialog (until the button is enabled
 * again; always, on a page whose button never waits).
 */
export async function printLabels({ clicks, apartMs, watchMs }) {
  const button = () => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '🖨 Print Labels');
  const added = [];
  const observer = new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes) if (node.nodeName === 'IFRAME') added.push(performance.now());
  });
  observer.observe(document.body, { childList: true });
  let waited = false;
  let handedOverAt = Infinity;
  const print = button();
  const watch = new MutationObserver(() => {
    if (print.disabled) waited = true;
    else if (waited && handedOverAt === Infinity) handedOverAt = performance.now();
  });
  watch.observe(print, { attributes: true, attributeFilter: ['disabled'] });
  const started = performance.now();
  for (let i = 0; i < clicks; i++) {
    if (i > 0) await new Promise((resolve) => setTimeout(resolve, apartMs));
    print.click();
  }
  while (performance.now() - started < watchMs) await new Promise((resolve) => setTimeout(resolve, 50));
  watch.disconnect();
  observer.disconnect();
  return {
    framesAdded: added.length,
    framesWhilePreparing: added.filter((at) => at <= handedOverAt).length,
    preparedMs: handedOverAt === Infinity ? null : handedOverAt - started,
  };
}
