import { test, expect } from '../fixtures';
import { insertMeeting, insertRace } from '../support/app-data';
import { LOGO, openSetup } from './long-names';

// The cases the picker was seen out of sight in, and one with more races than the window holds.
const CASES = [
  { width: 1000, height: 680, logo: true, races: 3 },
  { width: 800, height: 560, logo: false, races: 6 },
  { width: 800, height: 560, logo: true, races: 24 },
];

for (const c of CASES) {
  test(`the open race picker is wholly in view at ${c.width} × ${c.height}, ${c.logo ? 'with' : 'without'} a logo, ${c.races} races`, async ({
    readyPage: page,
    vexo,
  }) => {
    await page.setViewportSize({ width: c.width, height: c.height });
    const meetingId = await insertMeeting(vexo, { logo: c.logo ? LOGO : null });
    for (let i = 1; i <= c.races; i++) await insertRace(vexo, meetingId, { name: `Race ${i}`, start_time: '09:00', sequence_order: i });
    await openSetup(page, vexo, meetingId);

    await page.getByRole('button', { name: 'Pick race' }).last().click();
    const picker = page.getByRole('region', { name: 'Select Race' });
    await expect(picker).toBeInViewport({ ratio: 1 });
    await expect(picker.getByText('Select Race')).toBeInViewport({ ratio: 1 });
    await expect(picker.getByRole('button', { name: 'Close' })).toBeInViewport({ ratio: 1 });

    // Every row can be brought into view without moving the picker out of it.
    const rows = picker.getByRole('listitem');
    await expect(rows).toHaveCount(c.races);
    for (const i of [0, c.races - 1]) {
      await rows.nth(i).evaluate((row) => row.scrollIntoView({ block: 'nearest' }));
      await expect(rows.nth(i).getByRole('button', { name: 'Results' })).toBeInViewport({ ratio: 1 });
      await expect(picker).toBeInViewport({ ratio: 1 });
    }
    await rows.last().getByRole('button', { name: 'Results' }).click();
    await expect(page).toHaveURL(new RegExp(`/meeting/${meetingId}/results/\\d+$`));
  });
}

test('Escape closes the race picker and gives the focus back to what opened it', async ({ readyPage: page, vexo }) => {
  const meetingId = await insertMeeting(vexo);
  for (const name of ['Girls U13', 'Boys U13']) await insertRace(vexo, meetingId, { name, start_time: '09:00' });
  await openSetup(page, vexo, meetingId);
  const picker = page.getByRole('region', { name: 'Select Race' });
  const opener = page.getByRole('button', { name: 'Pick race' }).first();

  // From inside the picker, and with the focus still on the button that opened it.
  await opener.focus();
  await page.keyboard.press('Enter');
  await expect(picker).toBeVisible();
  await picker.getByRole('button', { name: 'Results' }).last().focus();
  await page.keyboard.press('Escape');
  await expect(picker).toHaveCount(0);
  await expect(opener).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(picker).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(picker).toHaveCount(0);
  await expect(opener).toBeFocused();
  await expect(page).toHaveURL(new RegExp(`/meeting/${meetingId}$`));
});
