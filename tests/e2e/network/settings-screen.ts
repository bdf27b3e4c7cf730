/** Driving the settings screen the way an organiser does. */
import { expect, type Locator, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { sql } from '../support/app-data';

export async function openSettings(page: Page, vexo: VexoServer): Promise<void> {
  await page.goto('about:blank');
  await page.goto(vexo.urlFor('/settings'));
  await expect(page.getByRole('heading', { name: '⚙ Global Settings' })).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
}

export function section(page: Page, title: string): Locator {
  return page.getByRole('region', { name: title });
}

export function network(page: Page): Locator {
  return section(page, 'Network / Database Sharing');
}

export function chip(page: Page): Locator {
  return page.getByRole('complementary').locator('.network-chip');
}

type NetworkChoice = { mode: 'host'; port: number } | { mode: 'workstation'; host: string; port: number };

export async function chooseNetwork(page: Page, choice: NetworkChoice): Promise<void> {
  const area = network(page);
  await area.getByRole('radio', { name: choice.mode === 'host' ? 'Host (Server)' : 'Workstation' }).check();
  if (choice.mode === 'host') {
    await area.getByLabel('Host Port').fill(String(choice.port));
  } else {
    await area.getByLabel('Host IP Address or Hostname').fill(choice.host);
    await area.getByLabel('Connection Port').fill(String(choice.port));
  }
}

/**
 * Presses Save and answers the notification it ended with, as "success: …" or "error: …". The
 * button reads "Saving…" until the notification has been shown, and the newest one is the last.
 */
export async function save(page: Page): Promise<string> {
  await page.getByRole('button', { name: '💾 Save Settings' }).click();
  await expect(page.getByRole('button', { name: '💾 Save Settings' })).toBeEnabled();
  const outcome = page.locator('.toast').last();
  const type = (await outcome.getAttribute('class'))?.match(/toast-(\w+)/)?.[1];
  return `${type}: ${await outcome.locator('span').last().innerText()}`;
}

/** Stores settings as the settings store does, each value as its JSON text. */
export async function storeSettings(vexo: VexoServer, values: [string, unknown][]): Promise<void> {
  for (const [key, value] of values) {
    await sql(vexo, 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [key, JSON.stringify(value)]);
  }
}

/** A stored label specification, printer and allocation flag unlike the defaults. */
export const STORED_SETTINGS: [string, unknown][] = [
  ['alloc.auto_on_import', false],
  ['print.default_printer', 'Canon LBP113w'],
  ['label.label_width_mm', 60],
  ['label.label_cols', 3],
];
