// The desktop window, driven as a user's program through WebKitWebDriver on a virtual display.
// Needs DISPLAY (run it through tests/desktop/run-smoke), VEXO_BIN, and HOME/XDG_* pointing at
// scratch folders. Prints one closing line "N passed, N failed"; exits non-zero on a failure.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

import { captureChecks } from './capture-checks.mjs';
import { call } from './page-calls.mjs';
import { assert, check, eventually, runChecks, sleep } from './harness.mjs';
import { startDriver } from './webdriver.mjs';
import { geometry, imageSummary, property, screenshot, textProperty, windowsTitled, windowsWithRole, xdotool } from './x11.mjs';

const VEXO_BIN = process.env.VEXO_BIN;
const RESULTS = process.env.VEXO_TEST_RESULTS;
const HOME = process.env.HOME;
const CONFIG_HOME = process.env.XDG_CONFIG_HOME;
const TITLE = 'VEXO \u2014 Brackenfold';
const DOWNLOADS = join(HOME, 'Saved downloads');

if (!VEXO_BIN || !existsSync(VEXO_BIN)) throw new Error(`VEXO_BIN does not name the program: ${VEXO_BIN}`);
if (!process.env.DISPLAY) throw new Error('no DISPLAY: run this through tests/desktop/run-smoke');

// The user's own download folder, as a desktop session names it.
mkdirSync(CONFIG_HOME, { recursive: true });
writeFileSync(join(CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${DOWNLOADS}"\n`);
mkdirSync(DOWNLOADS, { recursive: true });
writeFileSync(join(DOWNLOADS, 'results.txt'), 'kept');

// A message straight to the handler, past the page script: what a foreign frame could send.
const postRaw = (driver, text) =>
  driver.executeAsyncScript(
    `const [text, done] = arguments;
     window.webkit.messageHandlers.vexo.postMessage(text).then(
       (value) => done({ ok: true, value }), (error) => done({ ok: false, error: error.message }));`,
    text,
  );

const download = (driver, name, text) =>
  driver.executeScript(
    `const [name, text] = arguments;
     const link = document.createElement('a');
     link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
     link.download = name;
     document.body.append(link);
     link.click();
     link.remove();`,
    name,
    text,
  );

const readWhenWritten = (path, what) =>
  eventually(
    () => {
      if (!existsSync(path)) return undefined;
      const text = readFileSync(path, 'utf8');
      return text === '' ? undefined : text;
    },
    { what, ms: 20_000 },
  );

check('without a display the program ends abnormally with the shell’s description', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.WEBKIT_INSPECTOR_SERVER;
  const result = spawnSync(VEXO_BIN, [], { env, encoding: 'utf8', timeout: 30_000 });
  assert.equal(result.signal, 'SIGABRT', `status ${result.status}, signal ${result.signal}`);
  assert.match(result.stderr, /^error while running VEXO application: \S.*$/m);
});

// Every check below runs in one session; if it cannot start, each of them fails with the reason.
const session = startDriver(VEXO_BIN);
session.catch(() => {});
let driver;
let mainWindow;
const inSession = (name, body, options) =>
  check(
    name,
    async () => {
      ({ driver } = await session);
      await body();
    },
    options,
  );

inSession('the window "main" opens with its title, its inner size, its limits and its icon', async () => {
  const windows = await eventually(
    () => {
      const found = windowsWithRole('main');
      return found.length ? found : undefined;
    },
    { what: 'the window "main"' },
  );
  assert.equal(windows.length, 1);
  mainWindow = windows[0];
  assert.equal(textProperty(mainWindow, '_NET_WM_NAME'), TITLE);
  const { width, height } = geometry(mainWindow);
  assert.deepEqual({ width, height }, { width: 1000, height: 680 });
  const hints = property(mainWindow, 'WM_NORMAL_HINTS');
  assert.match(hints, /minimum size: 800 by 560/);
  assert.match(hints, /maximum size: 1440 by 960/);
  assert.match(property(mainWindow, '_NET_WM_ICON'), /Icon \(32 x 32\)/);
});

inSession('the window cannot be made smaller or larger than its limits', async () => {
  const window = driver.manage().window();
  const cases = [
    { ask: { width: 500, height: 300 }, get: { width: 800, height: 560 } },
    { ask: { width: 3000, height: 2000 }, get: { width: 1440, height: 960 } },
    { ask: { width: 1200, height: 700 }, get: { width: 1200, height: 700 } },
  ];
  for (const { ask, get } of cases) {
    await window.setRect(ask);
    await eventually(
      () => {
        const { width, height } = geometry(mainWindow);
        return width === get.width && height === get.height ? true : undefined;
      },
      { what: `${JSON.stringify(ask)} to end as ${JSON.stringify(get)}` },
    );
  }
  await window.setRect({ width: 1000, height: 680 });
});

inSession('the interface loads from the program’s own scheme', async () => {
  assert.equal(await driver.getCurrentUrl(), 'vexo://app/');
  await eventually(
    async () => ((await driver.executeScript('return document.querySelector("#app")?.childElementCount ?? 0')) > 0 ? true : undefined),
    {
      what: 'the interface to mount',
    },
  );
  assert.equal(await driver.executeScript('return typeof window.__VEXO_INVOKE__'), 'function');
});

inSession('files are served with their types; history paths fall back to the start page; others are 404', async () => {
  const answers = await driver.executeAsyncScript(`const done = arguments[0];
    const module = document.querySelector('script[type="module"]').src;
    Promise.all(['/', '/meetings/7/capture', module, '/_app/missing.js', '/missing.css'].map(async (path) => {
      const response = await fetch(path);
      const body = await response.text();
      return { path, status: response.status, type: response.headers.get('Content-Type'), app: body.includes('<div id="app">') };
    })).then(done, (error) => done(String(error)));`);
  const [root, deep, module, missingScript, missingStyle] = answers;
  assert.deepEqual([root.status, root.type, root.app], [200, 'text/html; charset=utf-8', true]);
  assert.deepEqual([deep.status, deep.type, deep.app], [200, 'text/html; charset=utf-8', true]);
  assert.deepEqual([module.status, module.type], [200, 'text/javascript; charset=utf-8']);
  assert.equal(missingScript.status, 404);
  assert.equal(missingStyle.status, 404);
});

inSession('a command round trip answers the network status; an unknown name is not found', async () => {
  assert.deepEqual(await call(driver, 'get_network_status'), {
    ok: true,
    value: { mode: 'host', connected: false, host_address: null, local_ip: null },
  });
  assert.deepEqual(await call(driver, 'get_network_status '), { ok: false, error: 'Command get_network_status  not found' });
  assert.deepEqual(await call(driver, 'set_network_mode', {}), {
    ok: false,
    error: 'invalid args `mode` for command `set_network_mode`: command set_network_mode missing required key mode',
  });
});

inSession('a SQL round trip loads, writes and reads the configuration folder’s vexo.db', async () => {
  assert.deepEqual(await call(driver, 'plugin:sql|load', { db: 'sqlite:vexo.db' }), { ok: true, value: 'sqlite:vexo.db' });
  const run = (query, values = []) => call(driver, 'plugin:sql|execute', { db: 'sqlite:vexo.db', query, values });
  assert.equal((await run('CREATE TABLE smoke (id INTEGER PRIMARY KEY, name TEXT, time REAL, note TEXT)')).ok, true);
  assert.deepEqual(await run('INSERT INTO smoke (name, time, note) VALUES (?, ?, ?)', ['Ann Ó Dálaigh', 12.5, null]), {
    ok: true,
    value: [1, 1],
  });
  assert.deepEqual(await call(driver, 'plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT * FROM smoke', values: [] }), {
    ok: true,
    value: [{ id: 1, name: 'Ann Ó Dálaigh', time: 12.5, note: null }],
  });
  const failed = await run('INSERT INTO nowhere VALUES (1)');
  assert.equal(failed.ok, false);
  assert.match(failed.error, /no such table: nowhere/);
  assert.ok(existsSync(join(CONFIG_HOME, 'org.brackenfold.vexo', 'vexo.db')));
});

inSession('"plugin:sql|close" and a file write are refused with the ACL text', async () => {
  for (const name of ['plugin:sql|close', 'plugin:fs|write_text_file']) {
    assert.deepEqual(await call(driver, name, { db: 'sqlite:vexo.db' }), { ok: false, error: `Command ${name} not allowed by ACL` });
  }
});

inSession('200 calls in flight are each answered with their own result', async () => {
  const results = await driver.executeAsyncScript(`const done = arguments[0];
    const calls = Array.from({ length: 200 }, (_, i) => i % 2
      ? window.__VEXO_INVOKE__('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT ? AS n', values: [i] }).then((rows) => rows[0].n)
      : window.__VEXO_INVOKE__('get_network_status', {}).then((status) => status.mode + i));
    Promise.all(calls).then(done, (error) => done(String(error)));`);
  assert.deepEqual(
    results,
    Array.from({ length: 200 }, (_, i) => (i % 2 ? i : `host${i}`)),
  );
});

inSession('a message without the run’s key, or not a call, is refused', async () => {
  const cases = [
    [JSON.stringify({ key: 'not-the-key', cmd: 'get_network_status', args: {} }), 'Invalid invocation key'],
    [JSON.stringify({ cmd: 'get_network_status', args: {} }), /could not be read/],
    ['{not json', /could not be read/],
  ];
  for (const [text, error] of cases) {
    const answer = await postRaw(driver, text);
    assert.equal(answer.ok, false, text);
    if (typeof error === 'string') assert.equal(answer.error, error);
    else assert.match(answer.error, error);
  }
});

inSession('the page script reaches only the program’s own pages, not a blob: frame', async () => {
  const seen = await driver.executeAsyncScript(`const done = arguments[0];
    const frame = document.createElement('iframe');
    frame.src = URL.createObjectURL(new Blob(['<p>printed</p>'], { type: 'text/html' }));
    frame.addEventListener('load', () => {
      done({ top: typeof window.__VEXO_INVOKE__, frame: typeof frame.contentWindow.__VEXO_INVOKE__ });
      frame.remove();
    });
    document.body.append(frame);`);
  assert.deepEqual(seen, { top: 'function', frame: 'undefined' });
});

inSession('navigation to any other origin is refused', async () => {
  let requests = 0;
  const server = createServer((_, response) => {
    requests += 1;
    response.end('<title>foreign</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    await driver.executeScript('location.href = arguments[0];', url);
    await driver.executeScript('window.open(arguments[0], "_self");', `${url}again`);
    await driver.executeScript('window.open(arguments[0], "_blank");', `${url}new`);
    await sleep(1500);
    assert.equal(requests, 0);
    assert.equal(await driver.getCurrentUrl(), 'vexo://app/');
    assert.equal(windowsWithRole('main').length, 1);
  } finally {
    server.close();
  }
});

inSession('downloads go to the download folder under their names without overwriting', async () => {
  await download(driver, 'results.txt', 'first');
  assert.equal(await readWhenWritten(join(DOWNLOADS, 'results (1).txt'), 'the first download'), 'first');
  await download(driver, 'results.txt', 'second');
  assert.equal(await readWhenWritten(join(DOWNLOADS, 'results (2).txt'), 'the second download'), 'second');
  assert.equal(readFileSync(join(DOWNLOADS, 'results.txt'), 'utf8'), 'kept');

  await download(driver, '../outside.txt', 'contained');
  await eventually(() => (readdirSync(DOWNLOADS).some((name) => name.includes('outside')) ? true : undefined), {
    what: 'the download named with a parent folder',
  });
  assert.equal(existsSync(join(HOME, 'outside.txt')), false);

  await sleep(300);
  const names = readdirSync(DOWNLOADS)
    .filter((name) => !name.includes('outside'))
    .sort();
  assert.deepEqual(names, ['results (1).txt', 'results (2).txt', 'results.txt']);
});

// Taken from the X server, as the user sees the window: WebDriver's own screenshot never ends when
// the view does not composite, as under a software GL renderer.
inSession('a screenshot of the window shows the drawn page', async () => {
  const folder = RESULTS ?? join(HOME, 'results');
  mkdirSync(folder, { recursive: true });
  const path = join(folder, 'desktop-main.png');
  screenshot(mainWindow, path);
  const { width, height, colours } = imageSummary(path);
  assert.deepEqual({ width, height }, { width: 1000, height: 680 });
  assert.ok(colours > 16, `the window shows only ${colours} colours`);
  console.log(`     screenshot: ${path}`);
});

// Before the checks below, which leave native boxes open over the window.
captureChecks({ inSession, driver: () => driver, mainWindow: () => mainWindow });

inSession('a scan typed into an open confirmation box does not answer it; Escape answers no', async () => {
  await driver.executeScript(`
    window.__scanAnswer = 'open';
    window.confirm('Clear ALL finish data for this race? This cannot be undone.').then((yes) => { window.__scanAnswer = yes; });`);
  const [box] = await eventually(
    () => {
      const found = windowsTitled('VEXO');
      return found.length === 1 ? found : undefined;
    },
    { what: 'the confirmation box' },
  );
  // A keyboard-wedge scanner: digits and Enter, delivered as real key presses to the box.
  xdotool(['windowfocus', '--sync', box]);
  xdotool(['type', '--delay', '5', '000123']);
  xdotool(['key', 'Return', 'KP_Enter', 'space']);
  await sleep(500);
  assert.equal(await driver.executeScript('return window.__scanAnswer'), 'open', 'the scan answered the box');
  assert.equal(windowsTitled('VEXO').length, 1);
  xdotool(['key', 'Escape']);
  assert.equal(
    await eventually(
      async () => {
        const answer = await driver.executeScript('return window.__scanAnswer');
        return answer === 'open' ? undefined : answer;
      },
      { what: 'the answer' },
    ),
    false,
  );
});

inSession('alert returns at once and confirm returns a promise, each opening a native box', async () => {
  const seen = await driver.executeScript(`
    const before = performance.now();
    const alerted = window.alert('Saved.');
    const answer = window.confirm('Remove the last finish?');
    let settled = false;
    answer.then(() => { settled = true; }, () => { settled = true; });
    window.__confirmSettled = () => settled;
    return { alerted: alerted === undefined, promise: answer instanceof Promise, ms: performance.now() - before };`);
  assert.deepEqual({ alerted: seen.alerted, promise: seen.promise }, { alerted: true, promise: true });
  const boxes = await eventually(
    () => {
      const found = windowsTitled('VEXO');
      return found.length >= 2 ? found : undefined;
    },
    { what: 'the message and confirmation boxes' },
  );
  assert.equal(boxes.length, 2);
  await sleep(300);
  assert.equal(await driver.executeScript('return window.__confirmSettled()'), false, 'confirm must wait for the answer');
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
