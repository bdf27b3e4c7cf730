import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startVexoServer, type VexoServer } from '../../support/vexo-server';
import { test, expect } from '../fixtures';
import { insertMeeting, sql, whenReady } from './meeting-data';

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
      page,
      vexo,
    }) => {
      await whenReady(page, vexo);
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
