import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startVexoServer } from '../../support/vexo-server';
import { test, expect } from '../fixtures';
import { bibsInOrder, listRows, openCapture, recordToasts, scanBurst, scanField, shownToasts } from './capture-page';
import { seedRaceDay, select, toast } from './race-day-data';

// The meeting file on a disk of its own, small enough to fill in a moment: the faults are the
// kernel's own (ENOSPC), as at a finish line whose laptop disk has run out.
test.use({ vexoOptions: { smallDisk: { bytes: 6 << 20 } } });

const FULL = 'database or disk is full';

test('scans made while the disk is full are listed, never shown stored, and all stored in order once space is freed', async ({
  readyPage: page,
  vexo,
}) => {
  const disk = vexo.disk!;
  const day = await seedRaceDay(vexo);
  await openCapture(page, vexo, day);
  await expect(scanField(page)).toBeFocused();
  await recordToasts(page);
  const notStored = page.getByRole('region', { name: 'Not stored' });

  await scanBurst(page, '000123');
  await scanBurst(page, '000007');
  await expect(page.getByText('● Ready — 2 finishers recorded')).toBeVisible();

  disk.fill();
  // Four labels in one burst, as fast as a scanner reads a bunched finish.
  for (const label of ['000045', '000012', '000088', '000300']) await scanBurst(page, label);
  await expect(notStored.getByRole('listitem')).toHaveCount(4);
  const listed = await notStored.getByRole('listitem').allInnerTexts();
  expect(listed.map((text) => text.match(/Bib \d+/)?.[0])).toEqual(['Bib 000045', 'Bib 000012', 'Bib 000088', 'Bib 000300']);
  expect(listed[0]).toContain(FULL);
  for (const text of listed.slice(1)) expect(text).toContain('Waiting: a scan before it was not stored');
  await expect(page.getByText('⚠ 4 scans not stored — 2 finishers recorded')).toBeVisible();
  await expect(listRows(page)).toHaveCount(2);
  expect(await shownToasts(page)).toEqual(['#1 — Mokoena Thandi', '#2 — Smith Anna', FULL]);

  // Still full: storing again stores nothing and keeps the list as it was.
  await notStored.getByRole('button', { name: 'Store all again' }).click();
  await expect.poll(() => shownToasts(page)).toEqual(['#1 — Mokoena Thandi', '#2 — Smith Anna', FULL, FULL]);
  await expect(notStored.getByRole('listitem')).toHaveCount(4);
  expect(await bibsInOrder(vexo, day.raceId)).toEqual([
    [1, 123],
    [2, 7],
  ]);
  // The log cannot be folded into the file while the file cannot grow; what it holds stays readable.
  expect(await select(vexo, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);

  disk.free();
  await notStored.getByRole('button', { name: 'Store all again' }).click();
  await expect(toast(page, '#6 — Khumalo Sipho: entered in U15 Boys, not this race')).toBeVisible();
  await expect(notStored).toHaveCount(0);
  await expect(page.getByText('● Ready — 6 finishers recorded')).toBeVisible();
  await scanField(page).click();
  await scanBurst(page, '000045');
  await expect(toast(page, 'Lerato Dlamini already recorded')).toBeVisible();

  const order = [
    [1, 123],
    [2, 7],
    [3, 45],
    [4, 12],
    [5, 88],
    [6, 300],
  ];
  expect(await bibsInOrder(vexo, day.raceId)).toEqual(order);
  expect(await select(vexo, 'PRAGMA wal_checkpoint(TRUNCATE)')).toEqual([{ busy: 0, log: 0, checkpointed: 0 }]);
  expect(await select(vexo, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);

  // The file as it lies on the disk holds every finish: another start of the program reads them.
  const file = readFileSync(join(vexo.appDir, 'vexo.db'));
  const again = await startVexoServer({ prepare: (dir) => writeFileSync(join(dir, 'vexo.db'), file) });
  try {
    await again.invoke('plugin:sql|load', { db: 'sqlite:vexo.db' });
    expect(await bibsInOrder(again, day.raceId)).toEqual(order);
  } finally {
    await again.stop();
  }
});
