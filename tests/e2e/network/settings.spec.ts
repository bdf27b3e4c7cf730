import { test, expect } from './fixtures';
import { count, sql } from '../frame/meeting-data';
import { freePort } from './loopback-ports';
import { STORED_SETTINGS, chooseNetwork, network, openSettings, save, section, storeSettings } from './settings-screen';
import { routeCalls } from '../support/page-calls';

const GLOBAL_KEYS = [
  'alloc.auto_on_import',
  'alloc.auto_on_save',
  'print.default_printer',
  'print.skip_dialog',
  'network.mode',
  'network.host_ip',
  'network.host_port',
];
const LABEL_KEYS = [
  'label_width_mm',
  'label_height_mm',
  'label_cols',
  'label_rows',
  'label_margin_top_mm',
  'label_margin_bottom_mm',
  'label_margin_left_mm',
  'label_margin_right_mm',
  'label_gap_h_mm',
  'label_gap_v_mm',
].map((field) => `label.${field}`);

async function stored(vexo: Parameters<typeof count>[0]): Promise<Record<string, string>> {
  const rows = await vexo.invoke<{ key: string; value: string }[]>('plugin:sql|select', {
    db: 'sqlite:vexo.db',
    query: 'SELECT key, value FROM settings ORDER BY key',
    values: [],
  });
  return Object.fromEntries(rows.map((row) => [row.key, row.value]));
}

test.describe('the global settings screen', () => {
  test('on a new database shows the defaults in its four sections', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    const heading = await page.getByRole('heading', { name: '⚙ Global Settings' }).boundingBox();
    const description = await page.getByText('These apply to all meetings unless overridden per meeting.').boundingBox();
    expect(description!.y).toBeGreaterThanOrEqual(heading!.y + heading!.height);
    expect(description!.x).toBeCloseTo(heading!.x, 0);
    await expect(page.locator('.settings-section .section-title')).toHaveText([
      'Race Allocation',
      'Printing',
      'Label Specification (Global Default)',
      'Network / Database Sharing',
    ]);

    await expect(page.getByRole('switch', { name: 'Auto-allocate on import' })).toBeChecked();
    await expect(page.getByRole('switch', { name: 'Auto-allocate on athlete save' })).not.toBeChecked();
    await expect(page.getByLabel('Default printer name')).toHaveValue('');
    await expect(page.getByRole('switch', { name: 'Skip print dialog for results' })).not.toBeChecked();

    const labels = section(page, 'Label Specification (Global Default)');
    await expect(labels.getByRole('spinbutton')).toHaveCount(10);
    await expect(labels.getByLabel('Columns per page')).toHaveValue('2');
    await expect(labels).toContainText('2 × 5 = 10 labels per page · 96 × 50 mm per label');

    const net = network(page);
    await expect(net.getByRole('radio', { name: 'Host (Server)' })).toBeChecked();
    await expect(net.getByLabel('Host Port')).toHaveValue('5900');
    await expect(net.getByLabel('Host IP Address or Hostname')).toHaveCount(0);
    await expect(page.getByRole('button', { name: '💾 Save Settings' })).toBeEnabled();
  });

  test('warns at once when the dialog is skipped without a printer name', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    const warning = page.locator('.warning-banner');
    await expect(warning).toHaveCount(0);
    await page.getByRole('switch', { name: 'Skip print dialog for results' }).check();
    await expect(warning).toHaveText('⚠ Skip dialog is on but no default printer is set — the system default will be used.');
    await page.getByLabel('Default printer name').fill('Desk Printer');
    await expect(warning).toHaveCount(0);
    await page.getByLabel('Default printer name').fill('');
    await expect(warning).toBeVisible();
  });

  test('the label summary follows the fields; a value out of bounds or off its step, or a sheet larger than A4, cannot be saved', async ({
    page,
    vexo,
  }) => {
    test.slow();
    await openSettings(page, vexo);
    const labels = section(page, 'Label Specification (Global Default)');
    const saveButton = page.getByRole('button', { name: '💾 Save Settings' });
    await labels.getByLabel('Columns per page').fill('3');
    await expect(labels).toContainText('3 × 5 = 15 labels per page · 96 × 50 mm per label');
    await expect(labels.getByRole('alert')).toHaveText('The labels are 98 mm too wide for A4: they need 308 mm across, the page has 210 mm.');
    await expect(labels.getByLabel('Horizontal gap (mm)')).toHaveAttribute('aria-invalid', 'true');
    await expect(saveButton).toBeDisabled();
    await labels.getByLabel('Label width (mm)').fill('63.5');
    await expect(labels).toContainText('· 63.5 × 50 mm per label');
    await expect(labels.getByRole('alert')).toHaveText('The labels are 0.5 mm too wide for A4: they need 210.5 mm across, the page has 210 mm.');

    await labels.getByLabel('Columns per page').fill('6');
    await expect(labels.getByText('Must be between 1 and 5')).toBeVisible();
    await expect(page.getByText('Correct the marked fields to save.')).toBeVisible();
    await expect(saveButton).toBeDisabled();
    await labels.getByLabel('Columns per page').fill('3');
    await labels.getByLabel('Horizontal gap (mm)').fill('2.3');
    await expect(labels.getByText('Must be in steps of 0.5')).toBeVisible();
    await expect(saveButton).toBeDisabled();

    // 3 × 7 of 63.5 × 38 with 2.5 mm gaps: 7.5 + 190.5 + 5 across, 15 + 266 down.
    await labels.getByLabel('Horizontal gap (mm)').fill('2.5');
    await labels.getByLabel('Margin left (mm)').fill('7.5');
    await labels.getByLabel('Rows per page').fill('7');
    await labels.getByLabel('Label height (mm)').fill('38');
    await labels.getByLabel('Vertical gap (mm)').fill('0');
    await expect(labels).toContainText('3 × 7 = 21 labels per page · 63.5 × 38 mm per label');
    await expect(labels.getByRole('alert')).toHaveCount(0);
    await expect(page.getByText('Correct the marked fields to save.')).toHaveCount(0);
    await chooseNetwork(page, { mode: 'host', port: await freePort() });
    expect(await save(page)).toBe('success: Settings saved');
    const values = await stored(vexo);
    expect(LABEL_KEYS.map((key) => values[key])).toEqual(['63.5', '38', '3', '7', '15', '15', '7.5', '10', '2.5', '0']);
  });

  test('Save writes every setting, also unchanged ones, and host mode saves twice', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    const port = await freePort();
    await chooseNetwork(page, { mode: 'host', port });
    const saveButton = page.getByRole('button', { name: '💾 Save Settings' });

    expect(await save(page)).toBe('success: Settings saved');
    const values = await stored(vexo);
    expect(Object.keys(values).sort()).toEqual([...GLOBAL_KEYS, ...LABEL_KEYS].sort());
    expect(values).toMatchObject({
      'alloc.auto_on_import': 'true',
      'alloc.auto_on_save': 'false',
      'print.default_printer': '""',
      'print.skip_dialog': 'false',
      'network.mode': '"host"',
      'network.host_ip': '""',
      'network.host_port': String(port),
      'label.label_rows': '5',
    });
    expect(vexo.stderr()).toContain(`[vexo-network] Host server started and listening on port ${port}`);

    // The rows are written again even though nothing changed; the taken port counts as started.
    await sql(vexo, 'DELETE FROM settings');
    expect(await save(page)).toBe('success: Settings saved');
    expect(Object.keys(await stored(vexo))).toHaveLength(GLOBAL_KEYS.length + LABEL_KEYS.length);
    await expect(saveButton).toBeEnabled();
  });

  test('shows "Saving…" on a disabled button while a Save runs', async ({ page, vexo }) => {
    // Hold the network step back so the running Save can be seen.
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await routeCalls(page, async (call) => {
      if (call.cmd === 'set_network_mode') await held;
    });
    await openSettings(page, vexo);
    await chooseNetwork(page, { mode: 'host', port: await freePort() });
    await page.getByRole('button', { name: '💾 Save Settings' }).click();
    await expect(page.getByRole('button', { name: 'Saving…' })).toBeDisabled();
    // The fields stay editable meanwhile.
    await expect(page.getByLabel('Default printer name')).toBeEditable();
    release();
    await expect(page.getByRole('button', { name: '💾 Save Settings' })).toBeEnabled();
    await expect(page.locator('.toast-success', { hasText: 'Settings saved' })).toBeVisible();
  });

  test('a failed write stops the Save before the network step', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    await chooseNetwork(page, { mode: 'host', port: await freePort() });
    await sql(
      vexo,
      "CREATE TRIGGER refuse_port BEFORE INSERT ON settings WHEN NEW.key = 'network.host_port' BEGIN SELECT RAISE(ABORT, 'settings are read-only'); END",
    );
    const outcome = await save(page);
    expect(outcome).toMatch(/^error: Save failed: .*settings are read-only/);
    const values = await stored(vexo);
    expect(values['network.host_ip']).toBe('""');
    expect(values['network.host_port']).toBeUndefined();
    expect(values['label.label_cols']).toBeUndefined();
    expect(vexo.stderr()).not.toContain('Attempting to bind');
    expect(await count(vexo, 'SELECT COUNT(*) AS n FROM settings')).toBe(6);
  });

  test('shows the stored values when it opens, and leaving the page drops unsaved changes', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    const settings: [string, unknown][] = [
      ['alloc.auto_on_import', false],
      ['alloc.auto_on_save', true],
      ['print.default_printer', 'Canon LBP113w'],
      ['print.skip_dialog', true],
      ['network.mode', 'workstation'],
      ['network.host_ip', 'finish-laptop'],
      ['network.host_port', 6010],
      ['label.label_rows', 7],
    ];
    await storeSettings(vexo, settings);
    await openSettings(page, vexo);
    await expect(page.getByRole('switch', { name: 'Auto-allocate on import' })).not.toBeChecked();
    await expect(page.getByRole('switch', { name: 'Auto-allocate on athlete save' })).toBeChecked();
    await expect(page.getByLabel('Default printer name')).toHaveValue('Canon LBP113w');
    await expect(page.locator('.warning-banner')).toHaveCount(0);
    const net = network(page);
    await expect(net.getByRole('radio', { name: 'Workstation' })).toBeChecked();
    await expect(net.getByLabel('Host IP Address or Hostname')).toHaveValue('finish-laptop');
    await expect(net.getByLabel('Connection Port')).toHaveValue('6010');
    await expect(page.getByText('2 × 7 = 14 labels per page')).toBeVisible();

    await page.getByLabel('Default printer name').fill('Changed');
    await page.getByRole('complementary').getByRole('link', { name: 'About' }).click();
    await page.getByRole('complementary').getByRole('link', { name: 'Settings' }).click();
    await expect(page.getByLabel('Default printer name')).toHaveValue('Canon LBP113w');
  });

  test('after a failed read nothing can be saved over the stored values until they load again', async ({ page, vexo }) => {
    await openSettings(page, vexo);
    await storeSettings(vexo, STORED_SETTINGS);
    await sql(vexo, 'ALTER TABLE settings RENAME TO settings_elsewhere');
    await page.getByRole('complementary').getByRole('link', { name: 'About' }).click();
    await page.getByRole('complementary').getByRole('link', { name: 'Settings' }).click();
    await expect(page.locator('.toast-error', { hasText: /Failed to load settings: .*no such table: settings/ })).toBeVisible();

    const notLoaded = section(page, 'Not Loaded');
    await expect(notLoaded).toContainText(/The settings could not be loaded: .*no such table: settings/);
    await expect(notLoaded).toContainText('Nothing can be saved until they are loaded.');
    await expect(page.getByRole('switch')).toHaveCount(0);
    await expect(network(page)).toHaveCount(0);
    await expect(page.getByRole('button', { name: '💾 Save Settings' })).toBeDisabled();

    await sql(vexo, 'ALTER TABLE settings_elsewhere RENAME TO settings');
    expect(await stored(vexo)).toMatchObject({
      'alloc.auto_on_import': 'false',
      'print.default_printer': '"Canon LBP113w"',
      'label.label_cols': '3',
    });

    await notLoaded.getByRole('button', { name: '↻ Load again' }).click();
    await expect(notLoaded).toHaveCount(0);
    await expect(page.getByRole('switch', { name: 'Auto-allocate on import' })).not.toBeChecked();
    await expect(page.getByLabel('Default printer name')).toHaveValue('Canon LBP113w');
    await expect(page.getByText('3 × 5 = 15 labels per page · 60 × 50 mm per label')).toBeVisible();
    await expect(page.getByRole('button', { name: '💾 Save Settings' })).toBeEnabled();
  });
});
