import { getDb } from './db';
import { updateRow } from './row-update';
import type { RaceInput, RaceListRow, RaceRow, RaceStatus } from './types';
import { emptyToNull, isEmpty, newRowId } from './values';

export async function getRaces(meetingId: number): Promise<RaceListRow[]> {
  const db = await getDb();
  return db.select<RaceListRow>(
    `SELECT r.*, (SELECT COUNT(*) FROM race_entries e WHERE e.race_id = r.id) AS entry_count
      FROM races r WHERE r.meeting_id = ?
      ORDER BY COALESCE(r.sequence_order, 9999), r.start_time, r.name`,
    [meetingId],
  );
}

export async function getRace(raceId: number): Promise<RaceRow | null> {
  const db = await getDb();
  const rows = await db.select<RaceRow>('SELECT * FROM races WHERE id = ?', [raceId]);
  return rows[0] ?? null;
}

/** A given programme number is stored as it is; without one the race goes after the meeting's last. */
export async function createRace(meetingId: number, race: RaceInput): Promise<number> {
  const db = await getDb();
  const [{ next_seq }] = await db.select<{ next_seq: number }>(
    'SELECT COALESCE(MAX(sequence_order), 0) + 1 as next_seq FROM races WHERE meeting_id = ?',
    [meetingId],
  );
  const result = await db.execute(
    `INSERT INTO races (meeting_id, name, distance_km, gender_filter, age_filter, start_time, sequence_order)
      VALUES (?, ?, ?, ?, ?, ?, ?)`,
    [
      meetingId,
      race.name,
      race.distance_km,
      emptyToNull(race.gender_filter),
      emptyToNull(race.age_filter),
      emptyToNull(race.start_time),
      isEmpty(race.sequence_order) ? next_seq : race.sequence_order,
    ],
  );
  return newRowId(result);
}

/** Given the row the form was filled from, writes only what the form changed (see updateRow). */
export async function updateRace(raceId: number, race: RaceInput, loaded?: RaceRow | null): Promise<void> {
  const db = await getDb();
  await updateRow(db, {
    table: 'races',
    id: raceId,
    columns: {
      name: { value: race.name, label: 'name' },
      distance_km: { value: race.distance_km, label: 'distance' },
      gender_filter: { value: emptyToNull(race.gender_filter), label: 'gender filter' },
      age_filter: { value: emptyToNull(race.age_filter), label: 'age filter' },
      start_time: { value: emptyToNull(race.start_time), label: 'start time' },
      sequence_order: { value: emptyToNull(race.sequence_order), label: 'sequence' },
      status: { value: isEmpty(race.status) ? 'pending' : race.status, label: 'status' },
    },
    loaded,
  });
}

/** Only the status: a rename or a new start time saved meanwhile elsewhere stays as it is. */
export async function setRaceStatus(raceId: number, status: RaceStatus): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE races SET status = ? WHERE id = ?', [status, raceId]);
}

/** Its entries and finishing places go with it. */
export async function deleteRace(raceId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM races WHERE id = ?', [raceId]);
}
