import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { insertMeeting, select } from '../support/app-data';

const card = (page: Page, name: string) => page.getByRole('article', { name, exact: true });
const dialog = (page: Page) => page.getByRole('dialog');
const toasts = (page: Page) => page.getByRole('status');

async function openEdit(page: Page): Promise<void> {
  await page.getByRole('complementary').getByRole('link', { name: 'Meetings' }).click();
  await card(page, 'Winter League').getByRole('button', { name: '✎ Edit' }).click();
  await expect(dialog(page).getByRole('heading', { name: 'Edit Meeting' })).toBeVisible();
}

test('a meeting edited at host and workstation at once keeps both edits, and a second edit of one field is refused', async ({
  page: host,
  vexo,
  connectedPair,
}) => {
  const ws = connectedPair.workstation.page;
  const id = await insertMeeting(vexo, { name: 'Winter League', venue: 'Dam Road' });
  const stored = async () => (await select<{ venue: string; notes: string }>(vexo, 'SELECT venue, notes FROM meetings WHERE id = ?', [id]))[0];

  // Both forms are open on the meeting as it was; each changes another field.
  await openEdit(ws);
  await openEdit(host);
  await dialog(ws).getByLabel('Venue *').fill('Oak Park');
  await dialog(host).getByLabel('Notes').fill('Bring spikes');
  await dialog(ws).getByRole('button', { name: 'Save Changes' }).click();
  await expect(toasts(ws)).toHaveText(['✅ Meeting updated']);
  await dialog(host).getByRole('button', { name: 'Save Changes' }).click();
  await expect(toasts(host)).toHaveText(['✅ Meeting updated']);
  expect(await stored()).toEqual({ venue: 'Oak Park', notes: 'Bring spikes' });

  // Now both change the venue: the later save is refused, and its screen shows the other's venue.
  await openEdit(host);
  await openEdit(ws);
  await dialog(host).getByLabel('Venue *').fill('Fernhill');
  await dialog(ws).getByLabel('Venue *').fill('Quarry Lane');
  await dialog(host).getByRole('button', { name: 'Save Changes' }).click();
  await expect(dialog(host)).toHaveCount(0);
  await dialog(ws).getByRole('button', { name: 'Save Changes' }).click();
  await expect(toasts(ws).getByText('Changed at another station since you opened it: venue — open it again')).toBeVisible();
  expect(await stored()).toEqual({ venue: 'Fernhill', notes: 'Bring spikes' });
  // The typed venue is still in the form for the official to read; opened again, it starts from the file.
  await expect(dialog(ws).getByLabel('Venue *')).toHaveValue('Quarry Lane');
  await dialog(ws).getByRole('button', { name: 'Cancel' }).click();
  await expect(card(ws, 'Winter League')).toContainText('Fernhill');
  await card(ws, 'Winter League').getByRole('button', { name: '✎ Edit' }).click();
  await expect(dialog(ws).getByLabel('Venue *')).toHaveValue('Fernhill');
});
