import { createHash } from 'node:crypto';
import { closeSync, openSync, readFileSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import type { SmallDisk } from '../../support/small-disk';
import { startVexoServer, type VexoServer } from '../../support/vexo-server';
import { test, expect } from '../fixtures';
import { insertMeeting, sql } from './meeting-data';

const PAGE = 4096;
const sha = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');

/** A real meeting file of several pages, with everything in the main file. */
async function meetingFile(vexo: VexoServer): Promise<Buffer> {
  for (let i = 0; i < 40; i++) await insertMeeting(vexo, { name: `Meeting ${i} ${'x'.repeat(300)}` });
  await sql(vexo, 'PRAGMA wal_checkpoint(TRUNCATE)');
  return readFileSync(join(vexo.appDir, 'vexo.db'));
}

// The first page (header and schema) stays; the pages of the meetings' table are overwritten.
function damaged(file: Buffer): Buffer {
  const copy = Buffer.from(file);
  expect(copy.length).toBeGreaterThan(4 * PAGE);
  copy.fill(0x5a, 2 * PAGE, copy.length - PAGE);
  return copy;
}

const FILES: [string, (vexo: VexoServer) => Promise<Buffer>, RegExp][] = [
  ['a damaged file', async (vexo) => damaged(await meetingFile(vexo)), /^SQLite: (\*\*\* in database main \*\*\*|database disk image is malformed)/],
  ['a file that is not a database', async () => Buffer.from('First Name,Last Name\nJack,Murphy\n'.repeat(200)), /^SQLite: file is not a database$/],
];

test.describe('a meeting file that cannot be used', () => {
  for (const [name, make, sqliteText] of FILES) {
    test(`${name} is named on the meeting list and the archive with SQLite's text, never shown as empty, and left as it was`, async ({
      readyPage: page,
      vexo,
    }) => {
      const bytes = await make(vexo);
      let appDir = '';
      const broken = await startVexoServer({
        prepare: (dir) => {
          appDir = dir;
          writeFileSync(join(dir, 'vexo.db'), bytes);
        },
      });
      try {
        for (const [path, heading] of [
          ['/', 'Meetings'],
          ['/archive', 'Archive'],
        ]) {
          await page.goto(broken.urlFor(path));
          const panel = page.getByRole('alert');
          await expect(panel.getByRole('heading', { name: '⚠ The meeting database cannot be used' })).toBeVisible();
          await expect(panel.getByText(/^File: /)).toHaveText(`File: ${JSON.stringify(join(appDir, 'vexo.db'))}`);
          await expect(panel.getByText(/^SQLite: /)).toHaveText(sqliteText);
          await expect(panel).toContainText('Close the program, then restore the file from a copy or move it aside to start with a new one.');
          await expect(page.getByRole('heading', { name: heading, exact: true })).toBeVisible();
          await expect(page.getByText(/No (archived )?meetings/)).toHaveCount(0);
          await expect(page.getByRole('button', { name: '+ New Meeting' })).toHaveCount(0);
          await expect(page.getByText(/^\d+ (archived )?meetings?$/)).toHaveCount(0);
        }
        // Nothing was written into it.
        expect(sha(readFileSync(join(appDir, 'vexo.db')))).toBe(sha(bytes));
      } finally {
        await broken.stop().catch(() => {});
      }
    });
  }
});

type DiskCase = {
  name: string;
  disk: { bytes: number; readOnlyAtStart?: boolean };
  /** What makes the disk unusable once the program runs, and what mends it. */
  spoil: (disk: SmallDisk) => void;
  mend: (disk: SmallDisk) => void;
  sqliteText: string;
};

const DISKS: DiskCase[] = [
  // A card whose write-protect switch is on when the program starts.
  {
    name: 'read-only',
    disk: { bytes: 4 << 20, readOnlyAtStart: true },
    spoil: () => {},
    mend: (disk) => disk.writable(),
    sqliteText: 'unable to open database file',
  },
  // Full before the file's shared-memory index could be made.
  { name: 'full', disk: { bytes: 2 << 20 }, spoil: (disk) => disk.fill(), mend: (disk) => disk.free(), sqliteText: 'disk I/O error' },
];

test.describe('a meeting file on a disk that cannot be written', () => {
  for (const { name, disk, spoil, mend, sqliteText } of DISKS) {
    test(`is named as possibly sound while its disk is ${name}, and takes writes once the disk is mended, without a restart`, async ({
      readyPage: page,
      vexo,
    }) => {
      await insertMeeting(vexo, { name: 'Spring XC', date: '2030-03-01' });
      await sql(vexo, 'PRAGMA wal_checkpoint(TRUNCATE)');
      const bytes = readFileSync(join(vexo.appDir, 'vexo.db'));
      const stuck = await startVexoServer({ smallDisk: disk, prepare: (dir) => writeFileSync(join(dir, 'vexo.db'), bytes) });
      try {
        spoil(stuck.disk!);
        await page.goto(stuck.urlFor('/'));
        const panel = page.getByRole('alert');
        await expect(panel.getByRole('heading', { name: '⚠ The meeting database cannot be used' })).toBeVisible();
        await expect(panel.getByText(/^SQLite: /)).toHaveText(`SQLite: ${sqliteText}`);
        await expect(panel).toContainText(
          'Nothing has been written to the file, which may well be sound. Check that its disk has free space and can be written, then open this screen again.',
        );
        await expect(panel).not.toContainText('move it aside');

        mend(stuck.disk!);
        await page.getByRole('link', { name: 'Archive' }).click();
        await page.getByRole('link', { name: 'Meetings' }).click();
        await expect(page.getByText('Spring XC')).toBeVisible();
        await expect(page.getByRole('alert')).toHaveCount(0);

        await page.getByRole('button', { name: '+ New Meeting' }).first().click();
        const form = page.getByRole('dialog');
        await form.getByLabel('Meeting Name *').fill('Autumn XC');
        await form.getByLabel('Venue *').fill('Dam Road');
        await form.getByRole('button', { name: 'Create Meeting' }).click();
        await expect(page.getByRole('status').getByText('Meeting created', { exact: true })).toBeVisible();
        await expect(page.getByText('2 meetings', { exact: true })).toBeVisible();
        expect(await stuck.invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT name FROM meetings ORDER BY id', values: [] })).toEqual(
          [{ name: 'Spring XC' }, { name: 'Autumn XC' }],
        );
      } finally {
        await stuck.stop();
      }
    });
  }
});

test('a file damaged while the program runs is named on the meeting list, never shown as empty', async ({ readyPage: page, vexo }) => {
  const file = damaged(await meetingFile(vexo));
  await page.getByRole('link', { name: 'Archive' }).click();
  await page.getByRole('link', { name: 'Meetings' }).click();
  await expect(page.getByText('40 meetings', { exact: true })).toBeVisible();

  // The pages overwritten in place, under the running program.
  const fd = openSync(join(vexo.appDir, 'vexo.db'), 'r+');
  try {
    writeSync(fd, file, 2 * PAGE, file.length - 3 * PAGE, 2 * PAGE);
  } finally {
    closeSync(fd);
  }
  // The program's page cache lets go of the pages, as memory pressure or another writer makes it.
  await sql(vexo, 'PRAGMA shrink_memory');

  for (const [link, heading] of [
    ['Archive', 'Archive'],
    ['Meetings', 'Meetings'],
  ]) {
    await page.getByRole('link', { name: link }).click();
    const panel = page.getByRole('alert');
    await expect(panel.getByRole('heading', { name: '⚠ The meeting database cannot be used' })).toBeVisible();
    await expect(panel.getByText(/^File: /)).toHaveText(/^File: ".*\/org\.brackenfold\.vexo\/vexo\.db"$/);
    await expect(panel.getByText(/^SQLite: /)).toHaveText('SQLite: database disk image is malformed');
    await expect(panel).toContainText('Close the program, then restore the file from a copy or move it aside to start with a new one.');
    await expect(panel).not.toContainText('Nothing has been written');
    await expect(page.getByRole('heading', { name: heading, exact: true })).toBeVisible();
    await expect(page.getByText(/No (archived )?meetings/)).toHaveCount(0);
    await expect(page.getByRole('button', { name: '+ New Meeting' })).toHaveCount(0);
  }
});
