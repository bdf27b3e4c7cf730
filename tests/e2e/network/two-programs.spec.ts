import { test, expect, type Program } from './fixtures';
import { insertMeeting, whenReady } from '../support/app-data';
import type { VexoServer } from '../../support/vexo-server';
import { freePort } from './loopback-ports';
import { STORED_SETTINGS, chip, chooseNetwork, network, openSettings, save, storeSettings } from './settings-screen';
import { shareDatabase } from './share-database';

async function rows<T>(vexo: VexoServer, query: string, values: unknown[] = []): Promise<T[]> {
  return vexo.invoke<T[]>('plugin:sql|select', { db: 'sqlite:vexo.db', query, values });
}

test.describe('two programs sharing one database over loopback', () => {
  test('what the workstation creates and captures lands in the host file and the host results', async ({ page, vexo, connectedPair }) => {
    test.setTimeout(90_000);
    const { workstation: second, port } = connectedPair;
    const ws = second.page;
    await expect(chip(ws)).toHaveAttribute('title', `Connected to 127.0.0.1:${port}`);
    await expect(chip(page)).toHaveText('🏠 Host');

    // Everything below happens inside the workstation's window, without reloading it.
    const sidebar = ws.getByRole('complementary');
    await sidebar.getByRole('link', { name: 'Meetings' }).click();
    await ws.getByRole('button', { name: '+ New Meeting' }).first().click();
    const meetingDialog = ws.getByRole('dialog', { name: 'New Meeting' });
    await meetingDialog.getByLabel('Meeting Name *').fill('Shared Cup');
    await meetingDialog.getByLabel('Venue *').fill('Loopback Park');
    await meetingDialog.getByRole('button', { name: 'Create Meeting' }).click();
    await expect(ws.getByRole('article', { name: 'Shared Cup' })).toBeVisible();

    const [meeting] = await rows<{ id: number; venue: string }>(vexo, "SELECT id, venue FROM meetings WHERE name = 'Shared Cup'");
    expect(meeting.venue).toBe('Loopback Park');

    await ws.getByRole('article', { name: 'Shared Cup' }).getByRole('button', { name: 'Open' }).click();
    await ws.getByRole('region', { name: 'Teams' }).getByRole('button', { name: '+ Add' }).click();
    const teamForm = ws.getByRole('dialog', { name: 'New Team' });
    await teamForm.getByLabel('Team Name *').fill('Harriers');
    await teamForm.getByLabel('Short Code *').fill('HAR');
    await teamForm.getByRole('button', { name: 'Save' }).click();
    await expect(teamForm).toHaveCount(0);

    for (const [first, last] of [
      ['Lindiwe', 'Dube'],
      ['Pieter', 'Botha'],
    ]) {
      await ws.getByRole('region', { name: 'Athletes' }).getByRole('button', { name: '+ Add' }).click();
      const athleteForm = ws.getByRole('dialog', { name: 'New Athlete' });
      await athleteForm.getByLabel('Team *').selectOption({ label: 'Harriers (HAR)' });
      await athleteForm.getByLabel('First Name *').fill(first);
      await athleteForm.getByLabel('Last Name *').fill(last);
      await athleteForm.getByRole('button', { name: 'Save' }).click();
      await expect(athleteForm).toHaveCount(0);
    }

    const athletes = await rows<{ last_name: string; bib_number: number; team: string }>(
      vexo,
      'SELECT a.last_name, a.bib_number, t.name AS team FROM athletes a JOIN teams t ON t.id = a.team_id WHERE a.meeting_id = ? ORDER BY a.id',
      [meeting.id],
    );
    expect(athletes.map((a) => [a.last_name, a.team])).toEqual([
      ['Dube', 'Harriers'],
      ['Botha', 'Harriers'],
    ]);

    await sidebar.getByRole('button', { name: /Races/ }).click();
    await ws.getByRole('button', { name: '+ Add Race' }).click();
    const raceForm = ws.getByRole('dialog', { name: 'New Race' });
    await raceForm.getByLabel('Race Name *').fill('Open Mixed');
    await raceForm.getByLabel('Distance (km) *').fill('4');
    await raceForm.getByRole('button', { name: 'Save' }).click();
    await expect(ws.getByRole('article', { name: 'Open Mixed' })).toBeVisible();
    const [race] = await rows<{ id: number }>(vexo, "SELECT id FROM races WHERE name = 'Open Mixed'");

    // The workstation's own file holds none of it.
    expect(await rows(second.vexo, 'SELECT id FROM meetings')).toEqual([]);

    // The new race is the meeting's only one, so the sidebar's Capture entry opens it.
    await sidebar.getByRole('button', { name: 'Capture Open Mixed' }).click();
    await expect(ws.getByRole('heading', { level: 1, name: 'Open Mixed' })).toBeVisible();
    const scanField = ws.getByPlaceholder('🔍 Scan or type bib number…');
    for (const athlete of [athletes[1], athletes[0]]) {
      await scanField.fill(String(athlete.bib_number));
      await scanField.press('Enter');
    }
    await expect(ws.getByText('● Ready — 2 finishers recorded')).toBeVisible();

    const finishes = await rows<{ place: number; bib: number }>(
      vexo,
      'SELECT f.place, a.bib_number AS bib FROM finishes f JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place',
      [race.id],
    );
    expect(finishes).toEqual([
      { place: 1, bib: athletes[1].bib_number },
      { place: 2, bib: athletes[0].bib_number },
    ]);

    await page.goto('about:blank');
    await page.goto(vexo.urlFor(`/meeting/${meeting.id}/results/${race.id}`));
    const results = page.getByRole('main');
    await expect(results.getByText(/Botha/).first()).toBeVisible();
    await expect(results.getByText(/Dube/).first()).toBeVisible();
    expect(vexo.stderr()).toMatch(/\[vexo-network\] Client connected from 127\.0\.0\.1:\d+/);
    expect(second.vexo.stderr()).toContain('[vexo-db] Proxying Execute query to host: INSERT INTO meetings');
  });
});

test.describe('settings of each machine', () => {
  test("a connected workstation keeps its network role in its own file and leaves the host's alone", async ({ page, vexo, connectedPair }) => {
    test.setTimeout(60_000);
    const { workstation: second, port } = connectedPair;

    // Saved again while connected: the shared settings now travel to the host, the role stays home.
    await openSettings(second.page, second.vexo);
    const area = second.page.getByRole('region', { name: 'Network / Database Sharing' });
    await expect(area.getByRole('radio', { name: 'Workstation' })).toBeChecked();
    await expect(area.getByLabel('Host IP Address or Hostname')).toHaveValue('127.0.0.1');
    expect(await save(second.page)).toBe('success: Settings saved');

    const role = (server: VexoServer) =>
      rows<{ key: string; value: string }>(server, "SELECT key, value FROM settings WHERE key LIKE 'network.%' ORDER BY key");
    expect(await role(vexo)).toEqual([
      { key: 'network.host_ip', value: '""' },
      { key: 'network.host_port', value: String(port) },
      { key: 'network.mode', value: '"host"' },
    ]);
    expect(await role(second.vexo)).toEqual([
      { key: 'network.host_ip', value: '"127.0.0.1"' },
      { key: 'network.host_port', value: String(port) },
      { key: 'network.mode', value: '"workstation"' },
    ]);
    const shared = await rows<{ n: number }>(vexo, "SELECT count(*) AS n FROM settings WHERE key = 'alloc.auto_on_import'");
    expect(shared[0].n).toBe(1);

    await openSettings(page, vexo);
    await expect(page.getByRole('region', { name: 'Network / Database Sharing' }).getByRole('radio', { name: 'Host (Server)' })).toBeChecked();
  });
});

test.describe('a connected workstation whose page is loaded again', () => {
  test("shows the host's meetings from its first statement, on the list and on a meeting's screen", async ({ vexo, connectedPair }) => {
    test.setTimeout(60_000);
    const second = connectedPair.workstation;
    const hostMeeting = await insertMeeting(vexo, { name: 'Host Championship' });
    await insertMeeting(second.vexo, { name: 'Local Practice' });

    // The program stays connected; only the page starts again, from the store's first value.
    await second.page.goto('about:blank');
    await second.page.goto(second.vexo.urlFor('/'));
    await expect(chip(second.page)).toHaveText('🌐 Connected');
    await expect(second.page.getByRole('article')).toHaveText([/Host Championship/]);

    await second.page.goto('about:blank');
    await second.page.goto(second.vexo.urlFor(`/meeting/${hostMeeting}`));
    await expect(second.page.getByRole('complementary')).toContainText('Host Championship');
  });
});

test.describe('a workstation whose host has gone', () => {
  /** Opens the settings screen on a host that cannot be reached and answers its "Not Loaded" panel. */
  async function openWithoutHost(ws: Program, port: number) {
    await openSettings(ws.page, ws.vexo);
    await expect(
      ws.page.locator('.toast-error', { hasText: `Failed to load settings: Failed to connect to host at 127.0.0.1:${port}: ` }),
    ).toBeVisible();
    const notLoaded = ws.page.getByRole('region', { name: 'Not Loaded' });
    await expect(notLoaded).toContainText('Race allocation, printing and label settings could not be loaded: ');
    await expect(ws.page.getByRole('switch')).toHaveCount(0);
    const area = network(ws.page);
    await expect(area.getByRole('radio', { name: 'Workstation' })).toBeChecked();
    await expect(area.getByLabel('Host IP Address or Hostname')).toHaveValue('127.0.0.1');
    await expect(area.getByLabel('Connection Port')).toHaveValue(String(port));
    await expect(ws.page.getByRole('button', { name: '💾 Save Settings' })).toBeEnabled();
    return notLoaded;
  }

  test("saving after a failed load stores only the network role and leaves the host's settings as they are", async ({
    vexo,
    startProgram,
    connectedPair,
  }) => {
    test.setTimeout(90_000);
    const { workstation: ws, port } = connectedPair;
    await vexo.stop();
    const notLoaded = await openWithoutHost(ws, port);

    // The host comes back on the same port, with settings of its own.
    const host = await startProgram();
    await openSettings(host.page, host.vexo);
    await chooseNetwork(host.page, { mode: 'host', port });
    expect(await save(host.page)).toBe('success: Settings saved');
    await storeSettings(host.vexo, STORED_SETTINGS);
    const before = await rows(host.vexo, 'SELECT key, value FROM settings ORDER BY key');

    expect(await save(ws.page)).toBe('success: Settings saved');
    await expect(chip(ws.page)).toHaveText('🌐 Connected');
    expect(await rows(host.vexo, 'SELECT key, value FROM settings ORDER BY key')).toEqual(before);

    await notLoaded.getByRole('button', { name: '↻ Load again' }).click();
    await expect(ws.page.getByRole('switch', { name: 'Auto-allocate on import' })).not.toBeChecked();
    await expect(ws.page.getByLabel('Default printer name')).toHaveValue('Canon LBP113w');
    await expect(ws.page.getByText('3 × 5 = 15 labels per page · 60 × 50 mm per label')).toBeVisible();
  });

  test('switches back to host mode and works on its own file, without a restart', async ({ readyPage: page, vexo, startProgram }) => {
    test.setTimeout(90_000);
    const ws = await startProgram();
    await whenReady(ws.page, ws.vexo);
    await insertMeeting(vexo, { name: 'Shared Cup' });
    await insertMeeting(ws.vexo, { name: 'Home Trials' });
    const port = await shareDatabase({ page, vexo }, ws);
    const sidebar = ws.page.getByRole('complementary');
    await sidebar.getByRole('link', { name: 'Meetings' }).click();
    await expect(ws.page.getByRole('article', { name: 'Shared Cup' })).toBeVisible();

    await vexo.stop();
    const notLoaded = await openWithoutHost(ws, port);
    const ownPort = await freePort();
    await chooseNetwork(ws.page, { mode: 'host', port: ownPort });
    expect(await save(ws.page)).toBe('success: Settings saved');
    await expect(chip(ws.page)).toHaveText('🏠 Host');
    expect(ws.vexo.stderr()).toContain(`[vexo-network] Host server started and listening on port ${ownPort}`);
    expect(await rows(ws.vexo, "SELECT value FROM settings WHERE key = 'network.mode'")).toEqual([{ value: '"host"' }]);

    await notLoaded.getByRole('button', { name: '↻ Load again' }).click();
    await expect(ws.page.getByRole('switch', { name: 'Auto-allocate on import' })).toBeChecked();
    await expect(network(ws.page).getByLabel('Host Port')).toHaveValue(String(ownPort));

    await sidebar.getByRole('link', { name: 'Meetings' }).click();
    await expect(ws.page.getByRole('article', { name: 'Home Trials' })).toBeVisible();
    await expect(ws.page.getByRole('article', { name: 'Shared Cup' })).toHaveCount(0);
  });
});
