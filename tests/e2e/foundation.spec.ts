import { test, expect } from './fixtures';
import { watchCalls, type PageCall } from './support/page-calls';

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

// Runs a call in the page, answering {value} or {error} so a rejection can be compared as text.
async function invokeInPage(page: import('@playwright/test').Page, cmd: string, args: Record<string, unknown> = {}) {
  return page.evaluate(
    async ([c, a]) => {
      try {
        return { value: await (window.__VEXO_INVOKE__ as Invoke)(c, a) };
      } catch (error) {
        return { error: error instanceof Error ? error.message : `not an Error: ${String(error)}` };
      }
    },
    [cmd, args] as const,
  );
}

test.describe('the browser front-end', () => {
  test('loads the interface and drops the key from the address', async ({ page, vexo }) => {
    await expect(page.getByText('VEXO', { exact: true }).first()).toBeVisible();
    expect(page.url()).not.toContain('key=');
    expect(page.url()).not.toContain(encodeURIComponent(vexo.key));
    const html = await (await page.request.get(vexo.origin + '/')).text();
    expect(html).not.toContain(vexo.key);
  });

  test('keeps the rest of the address when it drops the key', async ({ page, vexo }) => {
    await page.goto(vexo.urlFor('/about').replace('#key=', '#tab=2&key='));
    expect(new URL(page.url()).pathname).toBe('/about');
    expect(new URL(page.url()).hash).toBe('#tab=2');
    expect(await invokeInPage(page, 'Get_network_status')).toEqual({
      error: 'Command Get_network_status not found',
    });
  });

  test('answers a command of the program', async ({ page }) => {
    expect(await invokeInPage(page, 'get_network_status')).toEqual({
      value: { mode: 'host', connected: false, host_address: null, local_ip: null },
    });
    expect(await invokeInPage(page, 'no_such_command', { x: 1 })).toEqual({
      error: 'Command no_such_command not found',
    });
  });

  test('loads, writes and reads a database through the SQL bridge', async ({ page }) => {
    const db = 'sqlite:roundtrip.db';
    expect(await invokeInPage(page, 'plugin:sql|load', { db })).toEqual({ value: db });
    await invokeInPage(page, 'plugin:sql|execute', {
      db,
      query: 'CREATE TABLE crew (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score REAL)',
      values: [],
    });
    expect(
      await invokeInPage(page, 'plugin:sql|execute', {
        db,
        query: 'INSERT INTO crew (name, score) VALUES (?, ?)',
        values: ['Åsa Lind', 12.5],
      }),
    ).toEqual({ value: [1, 1] });
    expect(await invokeInPage(page, 'plugin:sql|select', { db, query: 'SELECT * FROM crew WHERE name = ?', values: ['Åsa Lind'] })).toEqual({
      value: [{ id: 1, name: 'Åsa Lind', score: 12.5 }],
    });
  });

  test('refuses a bridge operation outside the permission set', async ({ page }) => {
    expect(await invokeInPage(page, 'plugin:sql|close', { db: 'sqlite:vexo.db' })).toEqual({
      error: 'Command plugin:sql|close not allowed by ACL',
    });
    expect(await invokeInPage(page, 'plugin:fs|write_text_file', { path: '/tmp/x', data: 'x' })).toEqual({
      error: 'Command plugin:fs|write_text_file not allowed by ACL',
    });
  });

  test('refuses a call without the key', async ({ vexo }) => {
    const body = JSON.stringify({ cmd: 'get_network_status', args: {} });
    const keyless = await vexo.post('/invoke', { body, key: null });
    expect(keyless.status).toBe(403);
    expect(await keyless.json()).toEqual({ ok: false, error: 'Invalid invocation key' });
    expect((await vexo.post('/invoke', { body, key: 'x'.repeat(20) })).status).toBe(403);
  });

  test('refuses a call from a foreign origin, even with the key', async ({ page, vexo }) => {
    const body = JSON.stringify({ cmd: 'get_network_status', args: {} });
    const foreign = await vexo.post('/invoke', { body, headers: { Origin: 'http://evil.example' } });
    expect(foreign.status).toBe(403);
    expect(await foreign.json()).toEqual({ ok: false, error: 'Request from a foreign origin refused' });
    // A page of another origin cannot make the call either: the key header needs a preflight,
    // which the server never grants.
    const other = await page.context().newPage();
    await other.goto('about:blank');
    const blocked = await other.evaluate(async (url) => {
      try {
        await fetch(url, { method: 'POST', headers: { 'X-Vexo-Key': 'guess' }, body: '{}' });
        return 'sent';
      } catch {
        return 'blocked';
      }
    }, vexo.origin + '/invoke');
    expect(blocked).toBe('blocked');
  });
});

test.describe('dialogs realised by the browser', () => {
  test('confirm awaits the answer given in the browser dialog', async ({ page }) => {
    page.once('dialog', (dialog) => {
      expect(dialog.type()).toBe('confirm');
      expect(dialog.message()).toBe('Remove the last finish?');
      void dialog.accept();
    });
    const accepted = await page.evaluate(async () => {
      const answer = window.confirm('Remove the last finish?') as unknown;
      return { isPromise: answer instanceof Promise, value: await answer };
    });
    expect(accepted).toEqual({ isPromise: true, value: true });

    page.once('dialog', (dialog) => void dialog.dismiss());
    expect(await page.evaluate(async () => (await (window.confirm('Again?') as unknown)) as boolean)).toBe(false);
  });

  test('alert shows a message box and returns at once', async ({ page }) => {
    const shown = page.waitForEvent('dialog');
    expect(await page.evaluate(() => window.alert('Saved') === undefined)).toBe(true);
    const dialog = await shown;
    expect(dialog.type()).toBe('alert');
    expect(dialog.message()).toBe('Saved');
    await dialog.accept();
  });

  test('an opened file is read through the file bridge, and no other', async ({ page }) => {
    await page.evaluate(() => {
      const button = document.createElement('button');
      button.textContent = 'Pick a file';
      button.onclick = async () => {
        const invoke = window.__VEXO_INVOKE__ as Invoke;
        const path = (await invoke('plugin:dialog|open', {
          multiple: false,
          filters: [{ name: 'Athlete files', extensions: ['csv', 'tsv', 'txt'] }],
        })) as string;
        const text = await invoke('plugin:fs|read_text_file', { path });
        button.dataset.result = JSON.stringify({ path, text });
      };
      document.body.append(button);
    });
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Pick a file' }).click();
    const fileChooser = await chooser;
    expect(await fileChooser.element().getAttribute('accept')).toBe('.csv,.tsv,.txt');
    await fileChooser.setFiles({
      name: 'athletes.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from('\uFEFFfirst,last\nÅsa,Lind\n'),
    });
    const button = page.getByRole('button', { name: 'Pick a file' });
    await expect(button).toHaveAttribute('data-result', /athletes\.csv/);
    const { path, text } = JSON.parse((await button.getAttribute('data-result'))!);
    expect(path).toMatch(/\/athletes\.csv$/);
    expect(text).toBe('first,last\nÅsa,Lind\n');

    const elsewhere = await invokeInPage(page, 'plugin:fs|read_text_file', { path: path.replace('athletes.csv', 'other.csv') });
    expect(elsewhere).toHaveProperty('error');
  });

  test('a link to a new tab opens there instead of in a desktop program', async ({ page, vexo }) => {
    const target = vexo.origin + '/about';
    const call = new Promise<PageCall>((seen) => watchCalls(page, { sent: (c) => c.cmd === 'plugin:shell|open' && seen(c) }));
    await page.goto('about:blank');
    await page.goto(vexo.url);
    await page.evaluate((href) => {
      const link = document.createElement('a');
      link.href = href;
      link.target = '_blank';
      link.textContent = 'Open about';
      document.body.append(link);
    }, target);
    const popup = page.waitForEvent('popup');
    // The link bridge takes the click: the program accepts the address before the tab opens.
    await page.getByRole('link', { name: 'Open about' }).click();
    expect((await call).args).toEqual({ path: target });
    expect((await popup).url()).toBe(target);
  });
});
