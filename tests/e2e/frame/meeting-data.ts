/**
 * Test data for the frame and meeting specs, written straight into the program's real database
 * through the SQL bridge. Call `whenReady` first: the interface creates the tables on its first
 * query, which the start page makes.
 */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';

export async function whenReady(page: Page): Promise<void> {
  await expect(page.getByText(/^\d+ meetings?$/)).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
}

/**
 * Starts the interface afresh at `path`. Going through a blank page makes it a real load even
 * when only the key fragment differs from the current address.
 */
export async function reopen(page: Page, vexo: VexoServer, path: string): Promise<void> {
  await page.goto('about:blank');
  await page.goto(vexo.urlFor(path));
}

export async function sql(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const [, lastInsertId] = await vexo.invoke<[number, number]>('plugin:sql|execute', {
    db: 'sqlite:vexo.db',
    query,
    values,
  });
  return lastInsertId;
}

export async function count(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const rows = await vexo.invoke<{ n: number }[]>('plugin:sql|select', { db: 'sqlite:vexo.db', query, values });
  return rows[0].n;
}

type MeetingFields = { name: string; date: string; venue?: string; status?: 'active' | 'archived'; logo?: string };

export function insertMeeting(vexo: VexoServer, m: MeetingFields): Promise<number> {
  return sql(vexo, 'INSERT INTO meetings (name, date, venue, status, logo) VALUES (?, ?, ?, ?, ?)', [
    m.name,
    m.date,
    m.venue ?? 'Riverside Fields',
    m.status ?? 'active',
    m.logo ?? null,
  ]);
}

type RaceFields = { name: string; distance_km?: number; start_time?: string | null; status?: string; sequence_order?: number };

export function insertRace(vexo: VexoServer, meetingId: number, r: RaceFields): Promise<number> {
  return sql(
    vexo,
    'INSERT INTO races (meeting_id, name, distance_km, start_time, status, sequence_order) VALUES (?, ?, ?, ?, ?, ?)',
    [meetingId, r.name, r.distance_km ?? 2, r.start_time ?? null, r.status ?? 'pending', r.sequence_order ?? null],
  );
}

export function insertAthlete(vexo: VexoServer, meetingId: number, firstName: string, teamId: number | null = null): Promise<number> {
  return sql(vexo, 'INSERT INTO athletes (meeting_id, team_id, first_name, last_name) VALUES (?, ?, ?, ?)', [
    meetingId,
    teamId,
    firstName,
    'Runner',
  ]);
}

/** The local calendar date `days` from today, as YYYY-MM-DD (the browser runs in this time zone). */
export function localDate(days = 0): string {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** DD/MM/YYYY, as the meeting cards show a stored date. */
export function dmy(iso: string): string {
  const [y, m, d] = iso.split('-');
  return `${d}/${m}/${y}`;
}
