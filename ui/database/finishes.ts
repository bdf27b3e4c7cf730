import { ATHLETE_LABEL_COLUMNS, TEAM_OF_ATHLETE } from './athlete-label';
import { getDb } from './db';
import type { FinishInput, FinishListRow, TimeSource } from './types';
import { emptyToNull, isEmpty } from './values';

export async function getFinishes(raceId: number): Promise<FinishListRow[]> {
  const db = await getDb();
  return db.select<FinishListRow>(
    `SELECT f.*, ${ATHLETE_LABEL_COLUMNS}
      FROM finishes f
      LEFT JOIN athletes a ON a.id = f.athlete_id
      ${TEAM_OF_ATHLETE}
      WHERE f.race_id = ?
      ORDER BY f.place`,
    [raceId],
  );
}

/**
 * A place that the race has already is left as it stands. Resolves whether a row was stored, so a
 * caller can tell its place was taken (by another screen on the same race) from a place recorded.
 */
export async function addFinishPlace(raceId: number, place: number, athleteId: number | null = null): Promise<boolean> {
  const db = await getDb();
  const { rowsAffected } = await db.execute('INSERT OR IGNORE INTO finishes (race_id, place, athlete_id) VALUES (?, ?, ?)', [
    raceId,
    place,
    athleteId,
  ]);
  return rowsAffected > 0;
}

export async function assignAthleteToPlace(raceId: number, place: number, athleteId: number | null): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE finishes SET athlete_id = ? WHERE race_id = ? AND place = ?', [athleteId, raceId, place]);
}

export async function setFinishTime(raceId: number, place: number, time: string, source: TimeSource = 'manual'): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE finishes SET finish_time = ?, time_source = ? WHERE race_id = ? AND place = ?', [time, source, raceId, place]);
}

/**
 * Writes a finish whole (athlete, time, source and flags), for an editor of finishes to come; the
 * capture screen writes one field at a time.
 */
export async function updateFinish(finishId: number, finish: FinishInput): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE finishes SET athlete_id = ?, finish_time = ?, time_source = ?, dnf = ?, dns = ?, dsq = ? WHERE id = ?', [
    emptyToNull(finish.athlete_id),
    emptyToNull(finish.finish_time),
    isEmpty(finish.time_source) ? 'manual' : finish.time_source,
    isEmpty(finish.dnf) ? 0 : 1,
    isEmpty(finish.dns) ? 0 : 1,
    isEmpty(finish.dsq) ? 0 : 1,
    finishId,
  ]);
}

/**
 * Removes the finish while its place is still the race's last; resolves whether it was removed.
 * One statement, so that a place stored meanwhile by another screen is seen too.
 */
export async function removeLastFinish(finishId: number, raceId: number, place: number): Promise<boolean> {
  const db = await getDb();
  const { rowsAffected } = await db.execute(
    'DELETE FROM finishes WHERE id = ? AND NOT EXISTS (SELECT 1 FROM finishes WHERE race_id = ? AND place > ?)',
    [finishId, raceId, place],
  );
  return rowsAffected > 0;
}

export async function clearRaceFinishes(raceId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM finishes WHERE race_id = ?', [raceId]);
}
