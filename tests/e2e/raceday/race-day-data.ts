/**
 * A race day written straight into the program's real database through the SQL bridge, and the
 * page helpers the race-day specs share. Call `whenReady` on the fresh start page first: the
 * interface creates the tables on its first query, which the start page makes.
 */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';

export async function whenReady(page: Page): Promise<void> {
  // The empty list shows only once the first query, and so the table set-up, has finished.
  await expect(page.getByRole('heading', { name: 'No meetings yet' })).toBeVisible();
}

export async function sql(vexo: VexoServer, query: string, values: unknown[] = []): Promise<number> {
  const [, lastInsertId] = await vexo.invoke<[number, number]>('plugin:sql|execute', { db: 'sqlite:vexo.db', query, values });
  return lastInsertId;
}

export function select<R>(vexo: VexoServer, query: string, values: unknown[] = []): Promise<R[]> {
  return vexo.invoke<R[]>('plugin:sql|select', { db: 'sqlite:vexo.db', query, values });
}

export type Athlete = {
  bib: number;
  first: string;
  last: string;
  team: string | null;
  cat?: string | null;
  gender?: string | null;
};

export type RaceDay = {
  meetingId: number;
  raceId: number;
  otherRaceId: number;
  /** Athlete ids by bib. */
  ids: Map<number, number>;
};

export const TEAMS = [
  { code: 'RVR', name: 'Riverside Runners' },
  { code: 'HLC', name: 'Hillcrest AC' },
];

export const ATHLETES: Athlete[] = [
  { bib: 123, first: 'Thandi', last: 'Mokoena', team: 'RVR', cat: 'U13', gender: 'F' },
  { bib: 7, first: 'Anna', last: 'Smith', team: 'HLC', cat: 'U13', gender: 'F' },
  { bib: 45, first: 'Lerato', last: 'Dlamini', team: 'RVR', cat: 'U13', gender: 'F' },
  { bib: 88, first: 'Zoe', last: 'Botha', team: null, cat: 'U13', gender: 'F' },
  { bib: 12, first: 'Mia', last: 'Naidoo', team: 'HLC', cat: 'U13', gender: 'F' },
  { bib: 300, first: 'Sipho', last: 'Khumalo', team: 'RVR', cat: 'U15', gender: 'M' },
];

/**
 * Meeting "Spring XC" with the teams and athletes above, the race "U13 Girls" (3 km, 09:30,
 * pending) and "U15 Boys"; every athlete but Khumalo is entered in the girls' race, he in the boys'.
 */
export async function seedRaceDay(vexo: VexoServer, athletes: Athlete[] = ATHLETES): Promise<RaceDay> {
  const meetingId = await sql(vexo, 'INSERT INTO meetings (name, date, venue) VALUES (?, ?, ?)', [
    'Spring XC',
    '2025-04-12',
    'Oak Park',
  ]);
  const teamIds = new Map<string, number>();
  for (const team of TEAMS) {
    teamIds.set(team.code, await sql(vexo, 'INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, team.name, team.code]));
  }
  const raceId = await sql(
    vexo,
    "INSERT INTO races (meeting_id, name, distance_km, start_time, status, sequence_order) VALUES (?, 'U13 Girls', 3, '09:30', 'pending', 1)",
    [meetingId],
  );
  const otherRaceId = await sql(
    vexo,
    "INSERT INTO races (meeting_id, name, distance_km, start_time, status, sequence_order) VALUES (?, 'U15 Boys', 4, '10:00', 'active', 2)",
    [meetingId],
  );
  const ids = new Map<number, number>();
  for (const a of athletes) {
    const id = await sql(
      vexo,
      'INSERT INTO athletes (meeting_id, team_id, first_name, last_name, gender, age_category, bib_number) VALUES (?, ?, ?, ?, ?, ?, ?)',
      [meetingId, a.team ? teamIds.get(a.team) : null, a.first, a.last, a.gender ?? null, a.cat ?? null, a.bib],
    );
    ids.set(a.bib, id);
    await sql(vexo, 'INSERT INTO race_entries (race_id, athlete_id) VALUES (?, ?)', [a.cat === 'U15' ? otherRaceId : raceId, id]);
  }
  return { meetingId, raceId, otherRaceId, ids };
}

/** Stores finish rows directly: [place, bib or null, time or null, flag]. */
export async function insertFinishes(
  vexo: VexoServer,
  day: RaceDay,
  rows: [place: number, bib: number | null, time?: string | null, flag?: 'dnf' | 'dns' | 'dsq'][],
): Promise<void> {
  for (const [place, bib, time, flag] of rows) {
    await sql(vexo, 'INSERT INTO finishes (race_id, place, athlete_id, finish_time, dnf, dns, dsq) VALUES (?, ?, ?, ?, ?, ?, ?)', [
      day.raceId,
      place,
      bib === null ? null : day.ids.get(bib),
      time ?? null,
      flag === 'dnf' ? 1 : 0,
      flag === 'dns' ? 1 : 0,
      flag === 'dsq' ? 1 : 0,
    ]);
  }
}

/** The stored places of a race, in place order. */
export function storedFinishes(vexo: VexoServer, raceId: number) {
  return select<{ place: number; bib: number | null; finish_time: string | null; time_source: string }>(
    vexo,
    `SELECT f.place, a.bib_number AS bib, f.finish_time, f.time_source
      FROM finishes f LEFT JOIN athletes a ON a.id = f.athlete_id WHERE f.race_id = ? ORDER BY f.place`,
    [raceId],
  );
}

/** A notification on screen with exactly this message. */
export const toast = (page: Page, message: string) => page.getByRole('status').getByText(message, { exact: true });
