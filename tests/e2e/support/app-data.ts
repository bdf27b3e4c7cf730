/**
 * Test data written straight into the program's real database through the SQL bridge, and the
 * page moves the screen tests share. Write only once the page is ready (the `readyPage` fixture,
 * or `whenReady` on a start page loaded again): the interface sets up the database on its first
 * query, which the start page makes.
 */
import { expect, type Page } from '@playwright/test';
import { waitForSetUp } from '../../support/set-up-finished';
import type { VexoServer } from '../../support/vexo-server';

const DB = 'sqlite:vexo.db';

/** Answers the last inserted row id. */
export async function sql(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const [, lastInsertId] = await vexo.invoke<[number, number]>('plugin:sql|execute', { db: DB, query, values });
  return lastInsertId;
}

export function select<R = Record<string, unknown>>(vexo: VexoServer, query: string, values: unknown[] = []): Promise<R[]> {
  return vexo.invoke<R[]>('plugin:sql|select', { db: DB, query, values });
}

/** The `n` column of the query's first row. */
export async function count(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const rows = await select<{ n: number }>(vexo, query, values);
  return rows[0].n;
}

/**
 * Waits until the start page's first query has run the whole set-up of the database and its
 * meeting list has loaded. The list's count shows while the set-up still runs, so the database
 * is asked directly.
 */
export async function whenReady(page: Page, vexo: VexoServer): Promise<void> {
  await waitForSetUp((query) => select<{ n: number }>(vexo, query));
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

export type MeetingFields = {
  name?: string;
  date?: string;
  venue?: string;
  status?: 'active' | 'archived';
  logo?: string | null;
};

export function insertMeeting(vexo: VexoServer, m: MeetingFields = {}): Promise<number> {
  return sql(vexo, 'INSERT INTO meetings (name, date, venue, status, logo) VALUES (?, ?, ?, ?, ?)', [
    m.name ?? 'Spring XC',
    m.date ?? '2025-03-15',
    m.venue ?? 'Riverside Fields',
    m.status ?? 'active',
    m.logo ?? null,
  ]);
}

export function insertTeam(vexo: VexoServer, meetingId: number, name: string, code: string): Promise<number> {
  return sql(vexo, 'INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, name, code]);
}

export type RaceFields = {
  name: string;
  distance_km?: number;
  gender_filter?: string | null;
  age_filter?: string | null;
  start_time?: string | null;
  status?: string;
  sequence_order?: number | null;
};

export function insertRace(vexo: VexoServer, meetingId: number, r: RaceFields): Promise<number> {
  return sql(
    vexo,
    `INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter, start_time, status, sequence_order)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      meetingId,
      r.name,
      r.distance_km ?? 3,
      r.gender_filter ?? null,
      r.age_filter ?? null,
      r.start_time ?? null,
      r.status ?? 'pending',
      r.sequence_order ?? null,
    ],
  );
}

export type AthleteFields = {
  first: string;
  last: string;
  teamId?: number | null;
  gender?: string | null;
  cat?: string | null;
  bib?: number | null;
  dob?: string | null;
};

export function insertAthlete(vexo: VexoServer, meetingId: number, a: AthleteFields): Promise<number> {
  return sql(
    vexo,
    `INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number, dob)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [meetingId, a.teamId ?? null, a.first, a.last, a.gender ?? null, a.cat ?? null, a.bib ?? null, a.dob ?? null],
  );
}

/** Enters the athlete in the race. */
export function enter(vexo: VexoServer, raceId: number, athleteId: number): Promise<number> {
  return sql(vexo, 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, athleteId]);
}
