/** A race day for the race-day tests, and the page helpers they share. */
import type { Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { enter, insertAthlete, insertMeeting, insertRace, insertTeam, select, sql } from '../support/app-data';

export { select, sql, whenReady } from '../support/app-data';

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
  const meetingId = await insertMeeting(vexo, { name: 'Spring XC', date: '2025-04-12', venue: 'Oak Park' });
  const teamIds = new Map<string, number>();
  for (const team of TEAMS) teamIds.set(team.code, await insertTeam(vexo, meetingId, team.name, team.code));
  const raceId = await insertRace(vexo, meetingId, { name: 'U13 Girls', distance_km: 3, start_time: '09:30', status: 'pending', sequence_order: 1 });
  const otherRaceId = await insertRace(vexo, meetingId, {
    name: 'U15 Boys',
    distance_km: 4,
    start_time: '10:00',
    status: 'active',
    sequence_order: 2,
  });
  const ids = new Map<number, number>();
  for (const a of athletes) {
    const id = await insertAthlete(vexo, meetingId, {
      first: a.first,
      last: a.last,
      teamId: a.team ? teamIds.get(a.team) : null,
      gender: a.gender,
      cat: a.cat,
      bib: a.bib,
    });
    ids.set(a.bib, id);
    await enter(vexo, a.cat === 'U15' ? otherRaceId : raceId, id);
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
export const toast = (page: Page, message: string | RegExp) => page.getByRole('status').getByText(message, { exact: true });
