import { ATHLETE_LABEL_COLUMNS, TEAM_OF_ATHLETE } from './athlete-label';
import { getDb } from './db';
import type { AthleteRaceRow, FirstEntryRow, RaceEntryListRow } from './types';

const INSERT_ENTRY = 'INSERT OR IGNORE INTO race_entries (race_id, athlete_id) VALUES (?, ?)';
const DELETE_ENTRY = 'DELETE FROM race_entries WHERE race_id = ? AND athlete_id = ?';

/** Entering an athlete twice leaves the one entry. */
export async function allocateAthlete(raceId: number, athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute(INSERT_ENTRY, [raceId, athleteId]);
}

/** Entries stored together, as one batch: per pair in order nothing, or the error that refused it. */
export async function allocateAthletes(pairs: readonly { raceId: number; athleteId: number }[]): Promise<(Error | null)[]> {
  if (pairs.length === 0) return [];
  const db = await getDb();
  const answers = await db.executeBatch(pairs.map(({ raceId, athleteId }) => ({ sql: INSERT_ENTRY, params: [raceId, athleteId] })));
  return answers.map((answer) => (answer instanceof Error ? answer : null));
}

/** allocateAthlete's statement, under the name of an entry made by hand; no screen calls it yet. */
export async function addRaceEntry(raceId: number, athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute(INSERT_ENTRY, [raceId, athleteId]);
}

/** An entry removed by hand; no screen calls it yet. */
export async function removeRaceEntry(raceId: number, athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute(DELETE_ENTRY, [raceId, athleteId]);
}

/** removeRaceEntry's statement, under the allocation's name beside allocateAthlete; no screen calls it yet. */
export async function deallocateAthlete(raceId: number, athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute(DELETE_ENTRY, [raceId, athleteId]);
}

/** Removes the athlete from every race of this meeting only. */
export async function deallocateAthleteFromMeeting(meetingId: number, athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM race_entries WHERE athlete_id = ? AND race_id IN (SELECT id FROM races WHERE meeting_id = ?)', [
    athleteId,
    meetingId,
  ]);
}

/** Each entered athlete's earliest race in the programme; athletes without an entry have no key. */
export async function getAllAthleteRacesForMeeting(meetingId: number): Promise<Map<number, FirstEntryRow>> {
  const db = await getDb();
  const rows = await db.select<FirstEntryRow>(
    `SELECT e.athlete_id, e.race_id, r.name, r.distance_km, r.gender_filter, r.age_filter, r.start_time, r.sequence_order
      FROM race_entries e JOIN races r ON r.id = e.race_id
      WHERE r.meeting_id = ?
      ORDER BY e.athlete_id, r.sequence_order, r.start_time`,
    [meetingId],
  );
  const firstEntries = new Map<number, FirstEntryRow>();
  for (const row of rows) {
    if (!firstEntries.has(row.athlete_id)) firstEntries.set(row.athlete_id, row);
  }
  return firstEntries;
}

export async function getRaceEntries(raceId: number): Promise<RaceEntryListRow[]> {
  const db = await getDb();
  return db.select<RaceEntryListRow>(
    `SELECT e.*, ${ATHLETE_LABEL_COLUMNS}
      FROM race_entries e
      JOIN athletes a ON a.id = e.athlete_id
      ${TEAM_OF_ATHLETE}
      WHERE e.race_id = ?
      ORDER BY a.bib_number`,
    [raceId],
  );
}

/** Every race the athlete is entered in, in no set order; no screen calls it yet. */
export async function getAthleteRaces(athleteId: number): Promise<AthleteRaceRow[]> {
  const db = await getDb();
  return db.select<AthleteRaceRow>(
    `SELECT e.*, r.name, r.distance_km, r.gender_filter, r.age_filter, r.start_time, r.sequence_order
      FROM race_entries e JOIN races r ON r.id = e.race_id
      WHERE e.athlete_id = ?`,
    [athleteId],
  );
}
