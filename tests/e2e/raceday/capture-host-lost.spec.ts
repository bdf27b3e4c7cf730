/**
 * A host that dies in the middle of a race, as a finish crew meets it: the workstation goes on
 * scanning, the crew leaves the capture screen to reconnect or to look elsewhere, the host is
 * started again on its port and its file, and the scans it missed are stored again.
 */
import type { Page } from '@playwright/test';
import { expect, test, type Program } from '../network/fixtures';
import { chip, chooseNetwork, save } from '../network/settings-screen';
import { restartablePort } from '../network/loopback-ports';
import { shareDatabase } from '../network/share-database';
import type { VexoServer } from '../../support/vexo-server';
import { moveTo, moveToCapture, recordToasts, scanBurst, scanField, shownToasts } from './capture-page';
import { insertFinishes, seedRaceDay, storedFinishes, whenReady, type RaceDay } from './race-day-data';
import { runners } from './shared-race';

const label = (bib: number) => String(bib).padStart(6, '0');
const range = (first: number, count: number) => Array.from({ length: count }, (_, i) => first + i);
const WAITING = 'Waiting: a scan before it was not stored';

const notStored = (page: Page) => page.getByRole('region', { name: 'Not stored' }).getByRole('listitem');

/** The listed scans as [what was scanned, why it was not stored]. */
const listed = async (page: Page) =>
  (await notStored(page).evaluateAll((items) =>
    items.map((item) => [item.querySelector('.text')?.textContent ?? '', item.querySelector('.reason')?.textContent ?? '']),
  )) as [string, string][];

/** A scanner's labels, each a burst ended by Enter, `gapMs` apart, without waiting for the screen. */
async function scanLabels(page: Page, labels: string[], gapMs = 0): Promise<void> {
  await scanField(page).focus();
  for (const text of labels) {
    await scanBurst(page, text);
    await page.waitForTimeout(gapMs);
  }
}

/** The host program started again on the killed one's folder, its settings saved in host mode on its port. */
async function restartHost(startProgram: (env?: Record<string, string>) => Promise<Program>, killed: VexoServer, port: number) {
  const host = await startProgram({ XDG_CONFIG_HOME: killed.configDir });
  await openSettingsInPage(host.page);
  await chooseNetwork(host.page, { mode: 'host', port });
  expect(await save(host.page)).toBe('success: Settings saved');
  return host;
}

/** The settings screen reached from the sidebar, without loading the page again. */
async function openSettingsInPage(page: Page): Promise<void> {
  await moveTo(page, '/settings');
  await expect(page.getByRole('heading', { name: '⚙ Global Settings' })).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
}

/** Every place a notification announced as stored is stored with that runner, and every runner once, in scan order. */
async function expectStoredOnceInOrder(page: Page, vexo: VexoServer, day: RaceDay, bibs: number[]): Promise<void> {
  const stored = await storedFinishes(vexo, day.raceId);
  expect(stored.map((f) => [f.place, f.bib])).toEqual(bibs.map((bib, i) => [i + 1, bib]));
  const placeOf = new Map(stored.map((f) => [f.bib, f.place]));
  const announced = (await shownToasts(page)).flatMap((text) => {
    const m = /^#(\d+) — Bib(\d+) Runner\d+$/.exec(text);
    return m ? [[Number(m[2]), Number(m[1])]] : [];
  });
  expect(announced.length).toBeGreaterThan(0);
  for (const [bib, place] of announced) expect([bib, placeOf.get(bib)]).toEqual([bib, place]);
}

test('a host killed in the middle of a burst: its missed scans stay listed through a reconnect and are each stored once, in order', async ({
  readyPage: page,
  vexo,
  startProgram,
}) => {
  test.setTimeout(120_000);
  const day = await seedRaceDay(vexo, runners(200, 40));
  const workstation = await startProgram();
  const ws = workstation.page;
  // The workstation's own file has a race of the same ids, as the first race of any file has.
  await whenReady(ws, workstation.vexo);
  await seedRaceDay(workstation.vexo, runners(500, 5));
  const port = await shareDatabase({ page, vexo }, workstation, { port: await restartablePort() });
  await moveToCapture(ws, day);
  await recordToasts(ws);

  const burst = range(200, 12);
  // Runners cross the line 100 ms apart; the host dies once it has stored three of them.
  const typing = scanLabels(ws, burst.map(label), 100);
  await expect.poll(async () => (await storedFinishes(vexo, day.raceId)).length, { intervals: [20] }).toBeGreaterThanOrEqual(3);
  process.kill(vexo.pid, 'SIGKILL');
  await typing;
  // Every scan has ended one way or the other: announced as stored, or listed.
  const announcedCount = async () => (await shownToasts(ws)).filter((t) => t.startsWith('#')).length;
  await expect.poll(async () => (await announcedCount()) + (await notStored(ws).count())).toBe(burst.length);
  const kept = await listed(ws);
  expect(kept.length).toBeGreaterThan(0);
  const first = burst.length - kept.length;
  expect(kept.map(([text]) => text)).toEqual(burst.slice(first).map((bib) => `Bib ${label(bib)}`));
  expect(kept.slice(1).every(([, why]) => why === WAITING)).toBe(true);
  await expect(ws.locator('.scan-status')).toHaveText(new RegExp(`^⚠ ${kept.length} scans? not stored — \\d+ finishers recorded$`));

  // The crew tries to reconnect while the host is still down: the workstation falls back to its own file.
  await openSettingsInPage(ws);
  await chooseNetwork(ws, { mode: 'workstation', host: '127.0.0.1', port });
  expect(await save(ws)).toBe(
    `error: Save failed: Failed to connect to host at 127.0.0.1:${port}: Failed to connect: Connection refused (os error 111)`,
  );
  await expect(chip(ws)).toHaveText('⊘ Offline');
  // That file's race of the same ids is another race: the scans of the host's race are not offered there.
  await moveToCapture(ws, day);
  await expect(ws.getByText('No finishers yet. Start the race and scan bib numbers.')).toBeVisible();
  await expect(notStored(ws)).toHaveCount(0);

  const host = await restartHost(startProgram, vexo, port);
  await openSettingsInPage(ws);
  await chooseNetwork(ws, { mode: 'workstation', host: '127.0.0.1', port });
  expect(await save(ws)).toBe('success: Settings saved');
  await expect(chip(ws)).toHaveText('🌐 Connected');

  // Back on the host's race, the scans are listed as they were; later ones wait behind them.
  await moveToCapture(ws, day);
  await recordToasts(ws);
  await expect.poll(() => listed(ws)).toEqual(kept);
  const late = range(212, 3);
  await scanLabels(ws, late.map(label));
  await expect(notStored(ws)).toHaveCount(kept.length + late.length);
  expect((await listed(ws)).slice(kept.length)).toEqual(late.map((bib) => [`Bib ${label(bib)}`, WAITING]));

  await ws.getByRole('button', { name: 'Store all again' }).click();
  await expect(notStored(ws)).toHaveCount(0);
  await expectStoredOnceInOrder(ws, host.vexo, day, [...burst, ...late]);
});

type LostAnswer = {
  what: string;
  /** Finishes stored before the screen opens: [place, bib]. */
  finishes: [number, number][];
  mode: 'order' | 'times';
  /** Scans stored while the host lives. */
  stored: string[];
  /** The statement that the host stores without its answer ever reaching the workstation. */
  request: RegExp;
  lost: string;
  after: string[];
  /** The race's finishes as [place, bib, time] once everything is stored. */
  expected: [number, number | null, string | null][];
};

const LOST_ANSWERS: LostAnswer[] = [
  {
    what: 'a finish',
    finishes: [],
    mode: 'order',
    stored: ['000200', '000201', '000202'],
    request: /INSERT OR IGNORE INTO finishes/,
    lost: '000203',
    after: ['000204', '000205'],
    expected: range(200, 6).map((bib, i) => [i + 1, bib, null]),
  },
  {
    what: 'a time',
    finishes: range(200, 5).map((bib, i) => [i + 1, bib]),
    mode: 'times',
    stored: ['0:12:01'],
    request: /UPDATE finishes SET finish_time/,
    lost: '0:12:05',
    after: ['0:12:09'],
    expected: [
      [1, 200, '0:12:01'],
      [2, 201, '0:12:05'],
      [3, 202, '0:12:09'],
      [4, 203, null],
      [5, 204, null],
    ],
  },
];

test.describe(() => {
  test.use({ pairOptions: { restartable: true, throughRelay: true } });

  for (const c of LOST_ANSWERS) {
    test(`a host killed after storing ${c.what}, before its answer arrived: stored again after a visit elsewhere, it is stored once`, async ({
      vexo,
      startProgram,
      connectedPair,
    }) => {
      test.setTimeout(120_000);
      const { workstation, port: hostPort, relay } = connectedPair;
      const ws = workstation.page;
      const day = await seedRaceDay(vexo, runners(200, 10));
      await insertFinishes(vexo, day, c.finishes);
      await moveToCapture(ws, day);
      if (c.mode === 'times') await ws.getByRole('button', { name: '⏱ Scan Times' }).click();
      await recordToasts(ws);

      await scanLabels(ws, c.stored);
      await expect.poll(async () => (await shownToasts(ws)).length).toBe(c.stored.length);
      const killed = relay!.killAfterAnswer(c.request, () => process.kill(vexo.pid, 'SIGKILL'));
      await scanLabels(ws, [c.lost, ...c.after]);
      await killed;
      const kind = c.mode === 'order' ? 'Bib' : 'Time';
      await expect
        .poll(() => listed(ws))
        .toEqual([[`${kind} ${c.lost}`, 'Host closed connection without response'], ...c.after.map((text) => [`${kind} ${text}`, WAITING])]);

      const host = await restartHost(startProgram, vexo, hostPort);
      // The crew looks at another race and comes back: the list is there, beside the finishes read afresh.
      await moveToCapture(ws, day, day.otherRaceId);
      await expect(notStored(ws)).toHaveCount(0);
      await moveToCapture(ws, day);
      await expect(notStored(ws)).toHaveCount(1 + c.after.length);
      await ws.getByRole('button', { name: 'Store all again' }).click();
      await expect(notStored(ws)).toHaveCount(0);
      const stored = await storedFinishes(host.vexo, day.raceId);
      expect(stored.map((f) => [f.place, f.bib, f.finish_time])).toEqual(c.expected);
    });
  }
});

test.describe(() => {
  test.use({ pairOptions: { restartable: true } });

  test('a race opened while the host is down keeps the runners scanned meanwhile, and stores them once it loads again', async ({
    vexo,
    startProgram,
    connectedPair,
  }) => {
    test.setTimeout(120_000);
    const { workstation, port } = connectedPair;
    const ws = workstation.page;
    const day = await seedRaceDay(vexo, runners(200, 10));
    await moveToCapture(ws, day);
    await recordToasts(ws);
    await scanLabels(ws, ['000200', '000201']);
    await expect.poll(async () => (await storedFinishes(vexo, day.raceId)).length).toBe(2);

    process.kill(vexo.pid, 'SIGKILL');
    await moveTo(ws, `/meeting/${day.meetingId}`);
    await moveTo(ws, `/meeting/${day.meetingId}/capture/${day.raceId}`);
    await expect(ws.getByRole('heading', { name: 'This race could not be loaded' })).toBeVisible();
    await expect(ws.locator('.scan-status')).toHaveText('⚠ Scans are kept until the race can be shown');
    const during = ['000202', '000203', '000204'];
    await scanLabels(ws, during);
    const why = `Load error: Failed to connect to host at 127.0.0.1:${port}: Connection refused (os error 111)`;
    await expect.poll(() => listed(ws)).toEqual(during.map((text) => [`Bib ${text}`, why]));
    await expect(ws.locator('.scan-status')).toHaveText('⚠ 3 scans not stored — kept until the race can be shown');
    await expect(ws.getByRole('button', { name: 'Store all again' })).toHaveCount(0);

    const host = await restartHost(startProgram, vexo, port);
    await ws.getByRole('button', { name: 'Try again' }).click();
    await expect(ws.getByRole('heading', { name: 'U13 Girls' })).toBeVisible();
    await expect.poll(() => listed(ws)).toEqual(during.map((text) => [`Bib ${text}`, why]));
    await ws.getByRole('button', { name: 'Store all again' }).click();
    await expect(notStored(ws)).toHaveCount(0);
    await expectStoredOnceInOrder(ws, host.vexo, day, range(200, 5));
  });
});
