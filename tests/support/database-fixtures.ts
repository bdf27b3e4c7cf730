import { createAthlete } from '../../ui/database/athletes';
import { getDb } from '../../ui/database/db';
import { createMeeting } from '../../ui/database/meetings';
import { createRace } from '../../ui/database/races';
import { createTeam } from '../../ui/database/teams';
import type { AthleteInput, RaceInput } from '../../ui/database/types';

let meetingNumber = 0;

/** A meeting of its own for each test, so tests sharing one database file never see each other's rows. */
export async function freshMeeting(name = 'Test meeting'): Promise<number> {
  meetingNumber += 1;
  return createMeeting({ name: `${name} ${meetingNumber}`, date: '2025-05-17', venue: 'Bracken Fold' });
}

export function athlete(first: string, last: string, fields: Partial<AthleteInput> = {}): AthleteInput {
  return { first_name: first, last_name: last, ...fields };
}

export async function addAthletes(meetingId: number, athletes: AthleteInput[]): Promise<number[]> {
  const ids: number[] = [];
  for (const record of athletes) ids.push(await createAthlete(meetingId, record));
  return ids;
}

export async function addTeam(meetingId: number, code: string): Promise<number> {
  return createTeam(meetingId, { name: `Team ${code}`, short_code: code });
}

export async function addRace(meetingId: number, fields: Partial<RaceInput> = {}): Promise<number> {
  return createRace(meetingId, { name: 'Race', distance_km: 3, ...fields });
}

/** Counts rows straight from the file, past the data functions. */
export async function countRows(sql: string, params: unknown[] = []): Promise<number> {
  const db = await getDb();
  const [row] = await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${sql}`, params);
  return row.n;
}
