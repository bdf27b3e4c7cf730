import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { addRace, addTeam, newMeeting, openSetup, select } from './setup-data';

// The meeting file on a disk of its own that fills during the import: the kernel's own ENOSPC.
test.use({ vexoOptions: { smallDisk: { bytes: 8 << 20 } } });

const ROWS = 1500;
const wizard = (page: Page) => page.getByRole('dialog');
const children = [
  'First,Last,Gender,DOB,Club',
  ...Array.from({ length: ROWS }, (_, i) => `Child${i},Murphy${i},${i % 2 ? 'M' : 'F'},2013-05-0${(i % 9) + 1},HWK`),
].join('\n');

async function importFile(page: Page): Promise<void> {
  await page.getByRole('button', { name: '📥 Import' }).click();
  const chooser = page.waitForEvent('filechooser');
  await wizard(page)
    .getByRole('button', { name: /Click to browse for a CSV file/ })
    .click();
  await (await chooser).setFiles({ name: 'children.csv', mimeType: 'text/csv', buffer: Buffer.from(children) });
  await wizard(page).getByRole('button', { name: 'Next →' }).click();
  await wizard(page)
    .getByRole('button', { name: /^Import \d+ Athletes$/ })
    .click();
  await expect(wizard(page)).toHaveAccessibleName('Import Complete');
}

test('an import that fills the disk says where it stopped and which athletes lack their race entry; run again, it stores the rest once and enters every athlete', async ({
  page,
  vexo,
}) => {
  test.setTimeout(120_000);
  const meetingId = await newMeeting(page, vexo);
  await addTeam(vexo, meetingId, 'Hawks', 'HWK');
  await addRace(vexo, meetingId, 'Girls U13', { gender: 'F', ages: 'U13', sequence: 1 });
  await addRace(vexo, meetingId, 'Boys U13', { gender: 'M', ages: 'U13', sequence: 2 });
  await openSetup(page, vexo, meetingId);
  // Every row matches one race: an athlete without an entry is one whose entry was not stored.
  const stored = async () =>
    (
      await select<{ athletes: number; unentered: number }>(
        vexo,
        `SELECT count(*) AS athletes, count(*) FILTER (WHERE NOT EXISTS (SELECT 1 FROM race_entries e WHERE e.athlete_id = a.id)) AS unentered
          FROM athletes a WHERE a.meeting_id = ?`,
        [meetingId],
      )
    )[0];

  vexo.disk!.fill(256 << 10);
  await importFile(page);
  const stop = wizard(page).getByRole('alert');
  await expect(stop).toHaveText(
    /^Import stopped at row \d+: database or disk is full — \d+ athletes were stored(, \d+ of them without a race entry)?$/,
  );
  const [, row, told, , toldUnentered] = /row (\d+): .* — (\d+) athletes were stored(, (\d+) of them)?/.exec((await stop.textContent())!)!;
  const first = await stored();
  expect(first.athletes).toBe(Number(told));
  expect(Number(row)).toBe(first.athletes + 1);
  expect(first.unentered).toBe(Number(toldUnentered ?? 0));
  await expect(wizard(page)).toContainText(`${first.athletes} athletes imported`);
  expect(await select(vexo, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
  await wizard(page).getByRole('button', { name: 'Done' }).click();

  vexo.disk!.free();
  await importFile(page);
  await expect(wizard(page).getByRole('heading', { name: `${ROWS - first.athletes} athletes imported` })).toBeVisible();
  await expect(wizard(page)).toContainText(`${first.athletes} rows skipped (duplicates or errors)`);
  await expect(wizard(page).getByRole('alert')).toHaveCount(0);
  const second = await stored();
  // The athletes the first import stored without their race are entered now.
  expect(second).toEqual({ athletes: ROWS, unentered: 0 });
  expect(await select(vexo, 'SELECT count(DISTINCT first_name) AS n FROM athletes WHERE meeting_id = ?', [meetingId])).toEqual([{ n: ROWS }]);
  expect(await select(vexo, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
});
