import { test, expect } from './fixtures';
import { count, insertMeeting, reopen, sql } from '../frame/meeting-data';
import { freePort, heldPort } from './loopback-ports';
import { chip, chooseNetwork, network, openSettings, save } from './settings-screen';
import { routeCalls } from '../support/page-calls';

const FERN = 'rgb(106, 173, 106)';

test.describe('the network status chip', () => {
  test('shows host mode after start even when workstation mode is stored', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    await sql(vexo, 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['network.mode', '"workstation"']);
    await openSettings(page, vexo);
    await expect(network(page).getByRole('radio', { name: 'Workstation' })).toBeChecked();

    const host = chip(page);
    await expect(host).toHaveText('🏠 Host');
    await expect(host).toHaveAttribute('title', 'Host mode active');
    await expect(host).toHaveClass(/(^| )network-chip network-chip-host( |$)/);
    await expect(host).toHaveCSS('color', FERN);
    await expect(host).toHaveCSS('border-color', FERN);
    await expect(host).toHaveCSS('font-size', '8px');
    await expect(host).toHaveCSS('font-weight', '800');
    // Below the version text, in the global sidebar's footer.
    await expect(page.locator('.sidebar-footer > *')).toHaveText(['v0.1.0', '🏠 Host']);

    // Beside an open meeting the meeting sidebar shows no chip.
    const meetingId = await insertMeeting(vexo, { name: 'Chipless Cup', date: '2026-03-14' });
    await reopen(page, vexo, `/meeting/${meetingId}`);
    await expect(page.getByRole('region', { name: 'Open meeting' })).toBeVisible();
    await expect(page.locator('.network-chip')).toHaveCount(0);
  });

  test('turns offline for a workstation without a host, and connected once it reaches one', async ({ page, vexo, startProgram }) => {
    // Two programs and three saves: over 20 s on a busy machine.
    test.setTimeout(90_000);
    const host = await startProgram();
    const port = await freePort();
    await openSettings(host.page, host.vexo);
    await chooseNetwork(host.page, { mode: 'host', port });
    expect(await save(host.page)).toBe('success: Settings saved');

    await openSettings(page, vexo);
    await chooseNetwork(page, { mode: 'workstation', host: '', port });
    expect(await save(page)).toBe('success: Settings saved');
    const offline = chip(page);
    await expect(offline).toHaveText('⊘ Offline');
    await expect(offline).toHaveAttribute('title', 'Not connected to a host');
    await expect(offline).toHaveClass(/network-chip-offline/);
    await expect(offline).toHaveCSS('color', 'rgb(170, 170, 170)');
    await expect(offline).toHaveCSS('border-color', 'rgb(136, 136, 136)');

    await network(page).getByLabel('Host IP Address or Hostname').fill('127.0.0.1');
    expect(await save(page)).toBe('success: Settings saved');
    const connected = chip(page);
    await expect(connected).toHaveText('🌐 Connected');
    await expect(connected).toHaveAttribute('title', `Connected to 127.0.0.1:${port}`);
    await expect(connected).toHaveCSS('color', 'rgb(91, 163, 255)');
    await expect(connected).toHaveCSS('border-color', 'rgb(74, 158, 255)');
  });
});

test.describe('saving the network choice', () => {
  test('an unreachable host fails the Save with the connection failure, after every setting is stored', async ({ page, vexo }) => {
    const port = await freePort();
    await openSettings(page, vexo);
    await chooseNetwork(page, { mode: 'workstation', host: '127.0.0.1', port });
    const outcome = await save(page);
    expect(outcome).toBe(`error: Save failed: Failed to connect to host at 127.0.0.1:${port}: Failed to connect: Connection refused (os error 111)`);
    await expect(chip(page)).toHaveText('⊘ Offline');

    await openSettings(page, vexo);
    const net = network(page);
    await expect(net.getByRole('radio', { name: 'Workstation' })).toBeChecked();
    await expect(net.getByLabel('Host IP Address or Hostname')).toHaveValue('127.0.0.1');
    await expect(net.getByLabel('Connection Port')).toHaveValue(String(port));
  });

  test('a stored mode of neither kind fails the Save with "Invalid mode"', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    await sql(vexo, 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['network.mode', '"server"']);
    await openSettings(page, vexo);
    const net = network(page);
    await expect(net.getByRole('radio', { checked: true })).toHaveCount(0);
    expect(await save(page)).toBe('error: Save failed: Invalid mode');
  });

  test('a port or host address that cannot be used is marked at its field and nothing is stored or sent', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    const net = network(page);
    const saveButton = page.getByRole('button', { name: '💾 Save Settings' });
    const cases: [string, () => Promise<void>, string][] = [
      ['an emptied port', () => net.getByLabel('Host Port').fill(''), 'Port must be a whole number from 1 to 65535'],
      ['port 0', () => net.getByLabel('Host Port').fill('0'), 'Port must be a whole number from 1 to 65535'],
      ['port 70000', () => net.getByLabel('Host Port').fill('70000'), 'Port must be a whole number from 1 to 65535'],
      ['a fraction', () => net.getByLabel('Host Port').fill('5900.5'), 'Port must be a whole number from 1 to 65535'],
      [
        'a blank address',
        async () => {
          await chooseNetwork(page, { mode: 'workstation', host: '   ', port: 5900 });
        },
        'Host address must not be blank',
      ],
    ];
    for (const [what, enter, message] of cases) {
      await test.step(what, async () => {
        await enter();
        await expect(net.getByRole('alert')).toHaveText(message);
        await expect(saveButton).toBeDisabled();
        await expect(page.getByText('Correct the marked fields to save.')).toBeVisible();
        await chooseNetwork(page, { mode: 'host', port: 5900 });
        await expect(net.getByRole('alert')).toHaveCount(0);
        await expect(saveButton).toBeEnabled();
      });
    }
    expect(await count(vexo, 'SELECT COUNT(*) AS n FROM settings')).toBe(0);
    expect(vexo.stderr()).not.toContain('Attempting to bind');
  });

  test('a port that another copy of this program serves is named as held by another program, and this copy serves nothing', async ({
    page,
    vexo,
    startProgram,
  }) => {
    test.setTimeout(90_000);
    const other = await startProgram();
    const port = await freePort();
    await openSettings(other.page, other.vexo);
    await chooseNetwork(other.page, { mode: 'host', port });
    expect(await save(other.page)).toBe('success: Settings saved');

    await openSettings(page, vexo);
    await chooseNetwork(page, { mode: 'host', port });
    expect(await save(page)).toBe(`error: Save failed: Port ${port} is in use by another program`);
    expect(vexo.stderr()).toContain(`[vexo-network] Failed to bind to port ${port}: `);
    expect(await page.evaluate(() => window.__VEXO_INVOKE__!('get_network_status', {}))).toEqual({
      mode: 'host',
      connected: false,
      host_address: null,
      local_ip: null,
    });
    // Saving again on the port of this copy's own running server is still "Settings saved".
    const own = await freePort();
    await chooseNetwork(page, { mode: 'host', port: own });
    expect(await save(page)).toBe('success: Settings saved');
    expect(await save(page)).toBe('success: Settings saved');
    expect(vexo.stderr()).toContain(`[vexo-network] Failed to bind to port ${own}: `);
  });

  test('a port held by another program is named in the failure, with the settings stored and the chip as it is', async ({ page, vexo }) => {
    const held = await heldPort();
    try {
      await openSettings(page, vexo);
      await chooseNetwork(page, { mode: 'host', port: held.port });
      expect(await save(page)).toBe(`error: Save failed: Port ${held.port} is in use by another program`);
      expect(await count(vexo, "SELECT COUNT(*) AS n FROM settings WHERE key = 'network.host_port' AND value = ?", [String(held.port)])).toBe(1);
      await expect(chip(page)).toHaveText('🏠 Host');
      expect(await page.evaluate(() => window.__VEXO_INVOKE__!('get_network_status', {}))).toMatchObject({ mode: 'host', connected: false });
    } finally {
      await held.release();
    }
  });
});

test.describe('browsing for hosts', () => {
  test('finds the loopback hosts, marks the chosen one, and the pick connects', async ({ page, vexo, discovery, startProgram }) => {
    // Two programs and a scan of a whole subnet.
    test.setTimeout(90_000);
    const [first, second, third] = [(await discovery.listen(3)).address, (await discovery.listen(7)).address, (await discovery.listen(20)).address];
    // A host under test listens on one loopback address only: the one the workstation will pick.
    const host = await startProgram({ VEXO_HOST_BIND_ADDRESS: first });
    const port = await freePort();
    await openSettings(host.page, host.vexo);
    await chooseNetwork(host.page, { mode: 'host', port });
    expect(await save(host.page)).toBe('success: Settings saved');

    await openSettings(page, vexo);
    const net = network(page);
    await net.getByRole('radio', { name: 'Workstation' }).check();
    await net.getByLabel('Connection Port').fill(String(port));
    await net.getByRole('button', { name: '🔍 Browse' }).click();
    await expect(page.locator('.toast-success', { hasText: 'Found 3 host(s)' })).toBeVisible();
    const found = net.getByRole('group', { name: 'Found 3 hosts:' });
    await expect(found.getByRole('button')).toHaveText([first, second, third]);
    await expect(found.locator('.host-item.selected')).toHaveCount(0);
    expect(vexo.stderr()).toContain(`[vexo-network] Found 3 host(s) in ${discovery.subnet}.*, stopping scan`);

    await found.getByRole('button', { name: second }).click();
    await expect(net.getByLabel('Host IP Address or Hostname')).toHaveValue(second);
    const selected = found.locator('.host-item.selected');
    await expect(selected).toHaveText([`${second} ✓`]);
    await expect(selected).toHaveCSS('color', FERN);
    await expect(found.locator('.host-item:not(.selected)')).toHaveText([first, third]);

    // Typing an address marks its entry just the same; switching modes keeps the list.
    await net.getByLabel('Host IP Address or Hostname').fill(third);
    await expect(selected).toHaveText([`${third} ✓`]);
    await net.getByRole('radio', { name: 'Host (Server)' }).check();
    await expect(found).toHaveCount(0);
    await net.getByRole('radio', { name: 'Workstation' }).check();
    await expect(found.getByRole('button')).toHaveCount(3);

    await found.getByRole('button', { name: first }).click();
    expect(await save(page)).toBe('success: Settings saved');
    await expect(chip(page)).toHaveAttribute('title', `Connected to ${first}:${port}`);
  });

  test('one host reads "Found 1 host:", and a later empty scan removes the box and advises', async ({ page, vexo, discovery }) => {
    const only = await discovery.listen(42);
    await openSettings(page, vexo);
    const net = network(page);
    await net.getByRole('radio', { name: 'Workstation' }).check();
    await net.getByLabel('Connection Port').fill('6123');
    const browse = net.getByRole('button', { name: '🔍 Browse' });

    await browse.click();
    await expect(page.locator('.toast-success', { hasText: 'Found 1 host(s)' })).toBeVisible();
    await expect(net.getByRole('group', { name: 'Found 1 host:' }).getByRole('button')).toHaveText([only.address]);

    await only.close();
    await browse.click();
    await expect(
      page.locator('.toast-error', { hasText: 'No hosts found. Verify host is running on port 6123 and on the same network.' }),
    ).toBeVisible();
    await expect(net.getByRole('group')).toHaveCount(0);
    expect(vexo.stderr()).toContain('[vexo-network] No hosts found on any subnet');
  });

  test('the button reads "Scanning…" and is disabled while a scan runs', async ({ page, vexo, discovery }) => {
    await discovery.listen(9);
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await routeCalls(page, async (call) => {
      if (call.cmd === 'discover_hosts') await held;
    });
    await openSettings(page, vexo);
    const net = network(page);
    await net.getByRole('radio', { name: 'Workstation' }).check();
    await net.getByRole('button', { name: '🔍 Browse' }).click();
    await expect(net.getByRole('button', { name: 'Scanning…' })).toBeDisabled();
    release();
    await expect(net.getByRole('button', { name: '🔍 Browse' })).toBeEnabled();
    await expect(net.getByRole('group', { name: 'Found 1 host:' })).toBeVisible();
  });
});
