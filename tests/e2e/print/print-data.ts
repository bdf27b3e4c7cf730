/**
 * A meeting written straight into the program's real database through the SQL bridge, and the
 * page helpers the print specs share. Call `whenReady` on the fresh start page first: the
 * interface creates the tables on its first query, which the start page makes.
 */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';

export async function whenReady(page: Page): Promise<void> {
  await expect(page.getByRole('heading', { name: 'No meetings yet' })).toBeVisible();
}

/** Moves the interface to `path` the way its own links do, without loading the page afresh. */
export async function openInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    history.pushState(null, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export async function sql(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const [, lastInsertId] = await vexo.invoke<[number, number]>('plugin:sql|execute', { db: 'sqlite:vexo.db', query, values });
  return lastInsertId;
}

export function select<R>(vexo: VexoServer, query: string, values: unknown[] = []): Promise<R[]> {
  return vexo.invoke<R[]>('plugin:sql|select', { db: 'sqlite:vexo.db', query, values });
}

export type MeetingFields = { name?: string; date?: string; venue?: string; logo?: string | null };

export function insertMeeting(vexo: VexoServer, m: MeetingFields = {}): Promise<number> {
  return sql(vexo, 'INSERT INTO meetings (name, date, venue, logo) VALUES (?, ?, ?, ?)', [
    m.name ?? 'Spring XC',
    m.date ?? '2025-03-15',
    m.venue ?? 'Riverside Fields',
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
  sequence_order?: number | null;
};

export function insertRace(vexo: VexoServer, meetingId: number, r: RaceFields): Promise<number> {
  return sql(
    vexo,
    'INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter, start_time, sequence_order) VALUES (?, ?, ?, ?, ?, ?, ?)',
    [meetingId, r.name, r.distance_km ?? 3, r.gender_filter ?? null, r.age_filter ?? null, r.start_time ?? null, r.sequence_order ?? null],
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
    'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number, dob) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    [meetingId, a.teamId ?? null, a.first, a.last, a.gender ?? null, a.cat ?? null, a.bib ?? null, a.dob ?? null],
  );
}

export function enter(vexo: VexoServer, raceId: number, athleteId: number): Promise<number> {
  return sql(vexo, 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [raceId, athleteId]);
}

export async function enterMany(vexo: VexoServer, raceId: number, athleteIds: number[]): Promise<void> {
  for (const id of athleteIds) await enter(vexo, raceId, id);
}
