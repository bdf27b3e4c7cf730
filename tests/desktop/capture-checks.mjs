// Race-day capture in the real desktop window: a keyboard-wedge scanner (real X key events, 2 ms
// a key, 5 scans a second) while the official uses the mouse and the keyboard as people do:
// clicks buttons, rows and time fields, answers each box both ways and types times. Afterwards the
// stored finishes are compared with the scans: every runner once, in order, no bib changed.
import { fileURLToPath } from 'node:url';

import { runnerImport } from 'vite';

import { assert, eventually, sleep } from './harness.mjs';
import { clickAt, openInputStream, pointOf, windowOrigin } from './input-stream.mjs';
import { meetingFile } from './page-calls.mjs';
import { screenshot, xdotool } from './x11.mjs';

const SLOT_MS = 200;
/** Between a person's key and a burst: more than a burst's gap, so the two are never taken as one. */
const KEY_SPACING_MS = 55;
const RUNNERS = 180;
/** Bibs whose tail is another runner's bib: a scan cut to its tail would record someone else. */
const OTHER_RACE_BIBS = [174, 175];
/** Scanned while the official holds Shift: every one of its digits has a shifted character on the key. */
const SHIFTED_SCAN_BIB = 41;

const { SET_UP_FINISHED } = (await runnerImport(fileURLToPath(new URL('../support/set-up-finished.ts', import.meta.url)), { configFile: false }))
  .module;

const label = (bib) => String(bib).padStart(6, '0');

// The same order every run: a shuffle driven by a fixed seed.
function shuffled(values, seed) {
  const out = [...values];
  let state = seed;
  for (let i = out.length - 1; i > 0; i -= 1) {
    state = (state * 1103515245 + 12345) % 2147483648;
    const j = state % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

export function captureChecks({ inSession, driver: currentDriver, mainWindow }) {
  let driver;
  let origin;
  let meetingId;
  const raceIds = {};

  const { sql, select } = meetingFile(() => driver);
  const storedBibs = async (raceId) =>
    await select(
      'SELECT f.place, a.bib_number AS bib FROM finishes f LEFT JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place',
      [raceId],
    );

  /** The stored finishes are the expected bibs at places 1, 2, 3 …: every runner once, in order. */
  const assertStoredInOrder = async (raceId, expected) => {
    const stored = await eventually(
      async () => {
        const rows = await storedBibs(raceId);
        return rows.length >= expected.length ? rows : undefined;
      },
      { what: `${expected.length} stored finishes`, ms: 20_000 },
    ).catch(async (error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await driver.executeScript('return window.__toasts'))}`);
    });
    assert.deepEqual(
      stored.map((row) => row.bib),
      expected,
      'the stored bibs are not the scans in order',
    );
    assert.deepEqual(
      stored.map((row) => row.place),
      expected.map((_, i) => i + 1),
    );
  };

  const openRace = async (raceId) => {
    await driver.executeScript(
      `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`,
      `/meeting/${meetingId}/capture/${raceId}`,
    );
    await eventually(
      async () => ((await driver.executeScript('return document.activeElement?.classList.contains("scan-field") === true')) ? true : undefined),
      { what: 'the capture screen with its scan field focused' },
    );
    // Every notification and every click the page sees, in order, kept for the figures.
    await driver.executeScript(`
      window.__toasts = [];
      window.__clicked = [];
      // Once per page: a screen opened again starts the lists afresh, not a second set of listeners.
      if (!window.__watching) {
        window.__watching = true;
        new MutationObserver((changes) => {
          for (const change of changes) for (const node of change.addedNodes)
            if (node instanceof HTMLElement && node.getAttribute('role') === 'status' && node.closest('.toast-container'))
              window.__toasts.push(node.innerText.replace(/^\\S+\\s+/, ''));
        }).observe(document.body, { childList: true, subtree: true });
        addEventListener('mousedown', (e) => window.__clicked.push(e.target.closest('button, input, [role=cell]')?.getAttribute('aria-label') || e.target.textContent.trim().slice(0, 24)), true);
      }`);
  };

  const visibleRowPoint = (what) =>
    eventually(
      async () =>
        (await driver.executeScript(
          `const what = arguments[0];
           const top = document.querySelector('.capture-top').getBoundingClientRect().bottom + 8;
           const rows = [...document.querySelectorAll('.finish-table [data-place]')];
           const row = rows.find((r) => { const b = r.getBoundingClientRect(); return b.top > top && b.bottom < innerHeight - 120; });
           if (!row) return undefined;
           const el = what === 'time' ? row.querySelector('input') : row.querySelectorAll('[role=cell]')[2];
           const b = el.getBoundingClientRect();
           return { x: b.left + b.width / 2, y: b.top + b.height / 2, place: Number(row.dataset.place) };`,
          what,
        )) ?? undefined,
      { what: `a row's ${what} on screen` },
    ).then((point) => ({ ...point, x: origin.x + point.x, y: origin.y + point.y }));

  /**
   * Runs the official's steps one slot each while the scanner scans. The keyboard (the scanner and
   * the person's keys) is one stream: each slot's scan first, a person's key KEY_SPACING_MS after
   * it and the next scan as long after that, so a person's key never falls inside a burst. The
   * mouse is a stream of its own, as a second device: its click is sent with the slot's scan and
   * lands wherever the burst then is. A step's `click` or `key` is worked out before its slot
   * begins; its `check` reads the page after.
   */
  const runSlots = async (slots) => {
    const keyboard = openInputStream();
    const mouse = openInputStream();
    try {
      let start = Date.now();
      const seen = () =>
        driver.executeScript(
          'return { clicked: window.__clicked.slice(-8), toasts: window.__toasts.slice(-8), scanField: document.querySelector(".scan-field").value, focused: document.activeElement?.outerHTML.slice(0, 80) }',
        );
      for (const [i, slot] of slots.entries()) {
        const point = slot.click
          ? await slot.click().catch(async (error) => {
              throw new Error(`slot ${i}: ${error.message}; the page saw ${JSON.stringify(await seen())}`);
            })
          : null;
        await sleep(Math.max(0, start + i * SLOT_MS - Date.now()));
        if (slot.scan !== undefined) keyboard.scan(label(slot.scan));
        if (point) mouse.click(point);
        if (slot.key !== undefined) {
          keyboard.pause(KEY_SPACING_MS);
          keyboard.key(slot.key);
          keyboard.pause(KEY_SPACING_MS);
        }
        if (slot.check)
          await slot.check().catch(async (error) => {
            const picture = `${process.env.VEXO_TEST_RESULTS ?? process.env.HOME}/capture-failure.png`;
            screenshot(mainWindow(), picture);
            throw new Error(`slot ${i}: ${error.message}; the page saw ${JSON.stringify(await seen())}; the window: ${picture}`);
          });
        // A check that waited past its slot leaves the slots after it their full length, not a rush to catch up.
        start = Math.max(start, Date.now() - (i + 1) * SLOT_MS);
      }
    } finally {
      await Promise.all([keyboard.close(), mouse.close()]);
    }
  };

  inSession('capture: a race day is set up in the window’s database', async () => {
    driver = currentDriver();
    await eventually(async () => ((await select(SET_UP_FINISHED))[0]?.n === 1 ? true : undefined), {
      what: 'the set-up of the database',
      ms: 30_000,
    });
    meetingId = await sql("INSERT INTO meetings (name, date, venue, status) VALUES ('Winter League', '2026-07-04', 'Oak Park', 'active')");
    const teamId = await sql("INSERT INTO teams (meeting_id, name, short_code) VALUES (?, 'Riverside Runners', 'RVR')", [meetingId]);
    for (const [key, name] of [
      ['main', 'U13 Girls'],
      ['faults', 'U15 Girls'],
      ['other', 'U11 Boys'],
    ])
      raceIds[key] = await sql("INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, ?, 3, 'pending')", [meetingId, name]);
    for (let bib = 1; bib <= RUNNERS; bib += 1) {
      const id = await sql(
        "INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number) VALUES (?, ?, ?, ?, 'F', 'U13', ?)",
        [meetingId, teamId, `Runner${bib}`, `Surname${bib}`, bib],
      );
      const race = OTHER_RACE_BIBS.includes(bib) ? raceIds.other : bib % 2 ? raceIds.main : raceIds.faults;
      await sql('INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [race, id]);
    }
    origin = windowOrigin(mainWindow());
    xdotool(['windowfocus', '--sync', mainWindow()]);
  });

  inSession(
    'capture: a scan while the official holds Shift for a typed time’s ":" is read by its digit keys, and the time stays whole',
    async () => {
      // A race of its own with one place awaiting its time, whatever the checks before left behind.
      const raceId = await sql("INSERT INTO races (meeting_id, name, distance_km, status) VALUES (?, 'U17 Girls', 4, 'active')", [meetingId]);
      const [{ id: runner }] = await select('SELECT id FROM athletes WHERE meeting_id = ? AND bib_number = ?', [meetingId, SHIFTED_SCAN_BIB]);
      await sql('INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, runner]);
      await sql('INSERT INTO finishes (race_id, place) VALUES (?, 1)', [raceId]);
      await openRace(raceId);
      // Every key the page sees whose digit key gave no digit: the proof that the burst came shifted.
      await driver.executeScript(
        `window.__shiftedDigits = 0;
         addEventListener('keydown', (e) => { if (/^Digit\\d$/.test(e.code) && e.key !== e.code.slice(5)) window.__shiftedDigits += 1; }, true);`,
      );
      await clickAt(await pointOf(driver, origin, '[aria-label="Time of place 1"]'));
      await eventually(
        async () =>
          (await driver.executeScript('return document.activeElement?.getAttribute("aria-label")')) === 'Time of place 1' ? true : undefined,
        { what: 'the time field of place 1 focused' },
      );
      // Two devices on one X keyboard state: the person's Shift is held while the scanner's burst is typed.
      const person = openInputStream();
      const scanner = openInputStream();
      try {
        person.key('0');
        person.pause(150);
        person.key('6');
        person.pause(150);
        person.keyDown('shift');
        person.pause(30);
        // The ":" key pressed under the held Shift, as a person does.
        person.keyDown('semicolon');
        person.keyUp('semicolon');
        person.pause(400);
        person.keyUp('shift');
        for (const key of ['4', '2', '\n']) {
          person.pause(150);
          person.key(key);
        }
        scanner.pause(620);
        scanner.scan(label(SHIFTED_SCAN_BIB));
      } finally {
        await Promise.all([person.close(), scanner.close()]);
      }
      const stored = await eventually(
        async () => {
          const [place1] = await select('SELECT finish_time FROM finishes WHERE race_id = ? AND place = 1', [raceId]);
          const rows = await storedBibs(raceId);
          return place1.finish_time !== null && rows.length > 1 ? { time: place1.finish_time, rows } : undefined;
        },
        { what: 'the scanned runner and the typed time stored' },
      ).catch(async (error) => {
        const toasts = await driver.executeScript('return window.__toasts');
        throw new Error(`${error.message}; notifications ${JSON.stringify(toasts)}`);
      });
      assert.ok((await driver.executeScript('return window.__shiftedDigits')) > 0, 'the scanner’s digit keys did not come shifted');
      assert.equal(stored.time, '06:42');
      assert.deepEqual(stored.rows, [
        { place: 1, bib: null },
        { place: 2, bib: SHIFTED_SCAN_BIB },
      ]);
      const toasts = await driver.executeScript('return window.__toasts');
      assert.equal(toasts.filter((t) => t.startsWith('Invalid')).length, 0, JSON.stringify(toasts));
    },
    { ms: 60_000 },
  );

  inSession(
    'capture: scans at 5 a second while the official clicks, types times and answers boxes are stored whole and in order',
    async () => {
      await openRace(raceIds.main);
      const odd = Array.from({ length: RUNNERS / 2 }, (_, i) => 2 * i + 1).filter((bib) => !OTHER_RACE_BIBS.includes(bib));
      const bibs = [...shuffled(odd, 7), ...OTHER_RACE_BIBS];
      const queue = [...bibs];
      const button = (text) => ({ click: () => pointOf(driver, origin, 'button', text) });
      // The mouse may lag behind on a busy machine: what depends on a click waits until it has landed.
      const landed = (probe, what) => () => eventually(async () => ((await driver.executeScript(probe)) ? true : undefined), { what });
      const boxShown = landed('return document.querySelector(".capture-confirm") !== null', 'the confirmation box');
      const boxButton = (text) => ({
        click: () => pointOf(driver, origin, '.capture-confirm button', text),
        check: landed('return document.querySelector(".capture-confirm") === null', 'the box to close'),
      });
      const asking = (text) => ({ ...button(text), check: boxShown });
      const row = { click: () => visibleRowPoint('athlete') };
      const typed = (text) => [...text].map((key) => ({ key }));
      // The keyboard may lag behind the mouse on a busy machine: the next click waits until the typed time is stored.
      const timeSaved = (count) =>
        landed(`return window.__toasts.filter((t) => t.startsWith('Time saved for place #')).length >= ${count}`, 'the typed time stored');
      const times = [];
      const timeField = {
        click: async () => {
          const point = await visibleRowPoint('time');
          times.push(point.place);
          return point;
        },
        // The list may have scrolled on by one row when the click lands: any row's time field will do.
        check: landed(`return document.activeElement?.getAttribute('aria-label')?.startsWith('Time of place ') === true`, 'a time field focused'),
      };
      const boxes = [];
      const boxIsOpen = async () => {
        const text = await driver.executeScript('return document.querySelector(".capture-confirm p")?.textContent ?? null');
        assert.notEqual(text, null, 'the confirmation box closed before it was answered');
        const held = await driver.executeScript('return document.querySelector(".capture-confirm .held")?.textContent ?? ""');
        boxes.push({ text, held });
      };
      const boxCheck = { check: boxIsOpen };
      const steps = [
        {},
        {},
        {},
        button('🏁 Finish Order'),
        button('🏁 Finish Order'),
        button('🏁 Finish Order'),
        button('🏁 Finish Order'),
        {},
        row,
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        row,
        timeField,
        {},
        ...typed('1:02:03'),
        { key: '\n', check: timeSaved(1) },
        button('▶ Start Race'),
        {},
        {},
        asking('↩ Undo'),
        {},
        {},
        boxCheck,
        {},
        boxButton('Cancel'),
        {},
        asking('🗑 Clear'),
        {},
        {},
        boxCheck,
        {},
        boxButton('Cancel'),
        {},
        asking('↩ Undo'),
        {},
        {},
        boxCheck,
        {},
        boxButton('Yes'),
        {},
        row,
        timeField,
        {},
        ...typed('12:34.5'),
        { key: '\n', check: timeSaved(2) },
        button('🏁 Finish Order'),
        row,
        { click: () => visibleRowPoint('time') },
        {},
        button('🏁 Finish Order'),
        { click: () => pointOf(driver, origin, 'h1') },
        button('✓ Finish Race'),
        {},
        { click: () => pointOf(driver, origin, 'h1') },
      ];
      // The scanner never pauses for the official; the slots beyond the steps only scan.
      const slots = bibs.map((bib, i) => ({ scan: bib, ...(steps[i] ?? {}) }));
      assert.ok(slots.length > steps.length, 'more steps than scans');
      await runSlots(slots);

      // The last scans are stored a moment after the scanner has stopped.
      await eventually(async () => ((await storedBibs(raceIds.main)).length >= bibs.length - 1 ? true : undefined), {
        what: 'the last scans stored',
        ms: 20_000,
      }).catch(async (error) => {
        const seen = await driver.executeScript('return { clicked: window.__clicked, toasts: window.__toasts }');
        throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
      });
      await sleep(1000);
      const shown = await driver.executeScript('return window.__toasts');
      // A yes removes the place named, or nothing when scans made before Undo was pressed were stored after it.
      const removed = shown.filter((t) => t === 'Last entry removed').length;
      const kept = shown.filter((t) => /^Place #\d+ \(Surname\d+\) was not removed: newer places/.test(t)).length;
      const undone = boxes.filter((b) => b.text.startsWith('Remove place')).at(-1);
      const expected = [...queue];
      if (removed === 1) {
        const surname = /\((Surname\d+)\)/.exec(undone.text)[1];
        expected.splice(expected.indexOf(Number(surname.slice(7))), 1);
      }
      await assertStoredInOrder(raceIds.main, expected);
      // The scanner's Enter never answered a box: every box waited for the official's click, with scans held in sight.
      assert.equal(boxes.length, 3);
      assert.ok(
        boxes.every((b) => /scans? waits?/.test(b.held)),
        `a box showed no waiting scans: ${JSON.stringify(boxes)}`,
      );
      assert.equal(removed + kept, 1, `the yes to Undo removed ${removed} places and kept ${kept}`);
      const warnings = shown.filter((t) => t.includes('not this race'));
      assert.equal(warnings.length, OTHER_RACE_BIBS.length, JSON.stringify(warnings));
      assert.deepEqual(await select('SELECT name, status FROM races WHERE id = ?', [raceIds.main]), [{ name: 'U13 Girls', status: 'finished' }]);
      const timed = await select('SELECT place, finish_time FROM finishes WHERE race_id = ? AND finish_time IS NOT NULL ORDER BY place', [
        raceIds.main,
      ]);
      assert.deepEqual(timed.map((t) => t.finish_time).sort(), ['1:02:03', '12:34.5'].sort(), JSON.stringify({ timed, times }));
      const clicked = await driver.executeScript('return window.__clicked');
      console.log(
        `     scans sent ${bibs.length}, stored ${expected.length} in order (${removed} removed by the official's Undo), ` +
          `refused in plain sight 0, stored with a warning ${warnings.length}; clicks seen ${clicked.length}; ` +
          `boxes held ${boxes.map((b) => b.held.match(/^\d+/)?.[0] ?? '?').join('/')} scans; notifications ${shown.length}`,
      );

      // Clear answered yes: the scans made while its box was open are the race's first places.
      const after = [3, 5, 7];
      await runSlots([asking('🗑 Clear'), {}, {}, { scan: after[0] }, { scan: after[1], ...boxCheck }, { scan: after[2] }, boxButton('Yes')]);
      await eventually(async () => ((await storedBibs(raceIds.main)).length === after.length ? true : undefined), {
        what: 'the held scans after the clear',
        ms: 20_000,
      });
      await assertStoredInOrder(raceIds.main, after);
    },
    { ms: 180_000 },
  );

  inSession(
    'capture: scans that cannot be stored stay listed in order and are all stored with one action',
    async () => {
      await openRace(raceIds.faults);
      // The first finisher is entered in another race: recorded, with a warning, and marked in the list.
      const bibs = [
        OTHER_RACE_BIBS[0],
        ...shuffled(
          Array.from({ length: 30 }, (_, i) => 2 * i + 2),
          11,
        ),
      ];
      const failing = [];
      const slots = bibs.map((bib) => ({ scan: bib }));
      slots[8].check = () => sql("CREATE TRIGGER disk_full BEFORE INSERT ON finishes BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
      slots[20].check = async () => {
        failing.push(
          ...(await driver.executeScript('return [...document.querySelectorAll("[aria-label=\'Not stored\'] li")].map((li) => li.textContent)')),
        );
        await sql('DROP TRIGGER disk_full');
      };
      await runSlots(slots);
      const status = await driver.executeScript('return document.querySelector(".scan-status").textContent.trim()');
      assert.match(status, /^⚠ \d+ scans not stored/);
      const listed = await driver.executeScript('return document.querySelectorAll("[aria-label=\'Not stored\'] li").length');
      assert.equal(
        await driver.executeScript('return document.querySelector(".finish-table .elsewhere")?.title'),
        'entered in U11 Boys, not this race',
      );
      // The list at its top, where the marked row stands, for a look at the screen as the official sees it.
      await driver.executeScript('document.querySelector(".main-content").scrollTop = 0');
      await sleep(300);
      const picture = `${process.env.VEXO_TEST_RESULTS ?? process.env.HOME}/desktop-capture-not-stored.png`;
      screenshot(mainWindow(), picture);
      console.log(`     screenshot: ${picture}`);
      await runSlots([{ click: () => pointOf(driver, origin, 'button', 'Store all again') }]);
      await eventually(
        async () => ((await driver.executeScript('return document.querySelector("[aria-label=\'Not stored\']")')) === null ? true : undefined),
        {
          what: 'the list of scans not stored to empty',
          ms: 20_000,
        },
      );
      await assertStoredInOrder(raceIds.faults, bibs);
      console.log(
        `     scans sent ${bibs.length}, stored ${bibs.length} in order, refused in plain sight ${listed} (listed "Not stored" until stored again)`,
      );
      assert.ok(failing.length >= 8, `only ${failing.length} scans were listed while the database refused them`);
      assert.ok(listed >= failing.length);
    },
    { ms: 120_000 },
  );
}
