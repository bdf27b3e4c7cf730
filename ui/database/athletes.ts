import { getDb } from './db';
import type { AthleteFilters, AthleteInput, AthleteListRow } from './types';
import { emptyToNull, isEmpty, newRowId } from './values';

export interface ImportCounts {
  imported: number;
  skipped: number;
}

export async function getAthletes(meetingId: number, filters: AthleteFilters = {}): Promise<AthleteListRow[]> {
  const conditions = ['a.meeting_id = ?'];
  const params: unknown[] = [meetingId];
  if (!isEmpty(filters.teamId)) {
    conditions.push('a.team_id = ?');
    params.push(filters.teamId);
  }
  if (!isEmpty(filters.gender)) {
    conditions.push('a.gender = ?');
    params.push(filters.gender);
  }
  if (!isEmpty(filters.category)) {
    conditions.push('a.age_category = ?');
    params.push(filters.category);
  }
  const db = await getDb();
  return db.select<AthleteListRow>(
    `SELECT a.*, t.name AS team_name, t.short_code AS team_code
      FROM athletes a LEFT JOIN teams t ON t.id = a.team_id
      WHERE ${conditions.join(' AND ')}
      ORDER BY a.last_name, a.first_name`,
    params,
  );
}

/** A given bib is stored as it is; without one the athlete gets one more than the meeting's largest. */
export async function createAthlete(meetingId: number, athlete: AthleteInput): Promise<number> {
  const db = await getDb();
  const [{ next_bib }] = await db.select<{ next_bib: number }>(
    'SELECT COALESCE(MAX(bib_number), 0) + 1 as next_bib FROM athletes WHERE meeting_id = ?',
    [meetingId],
  );
  const result = await db.execute(
    `INSERT INTO athletes (meeting_id, team_id, first_name, last_name, dob, gender, age_category, bib_number)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      meetingId,
      emptyToNull(athlete.team_id),
      athlete.first_name,
      athlete.last_name,
      emptyToNull(athlete.dob),
      emptyToNull(athlete.gender),
      emptyToNull(athlete.age_category),
      isEmpty(athlete.bib_number) ? next_bib : athlete.bib_number,
    ],
  );
  return newRowId(result);
}

/** Stores the bib as given: an emptied bib leaves the athlete without one. */
export async function updateAthlete(athleteId: number, athlete: AthleteInput): Promise<void> {
  const bib = athlete.bib_number === '' ? null : (athlete.bib_number ?? null);
  const db = await getDb();
  await db.execute(
    `UPDATE athletes SET team_id = ?, first_name = ?, last_name = ?, dob = ?, gender = ?, age_category = ?, bib_number = ?
      WHERE id = ?`,
    [
      emptyToNull(athlete.team_id),
      athlete.first_name,
      athlete.last_name,
      emptyToNull(athlete.dob),
      emptyToNull(athlete.gender),
      emptyToNull(athlete.age_category),
      bib,
      athleteId,
    ],
  );
}

/** Its entries go with it; its finishing places stay, without an athlete. */
export async function deleteAthlete(athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM athletes WHERE id = ?', [athleteId]);
}

/** One failing athlete does not stop the others; it is counted as skipped. */
export async function importAthletes(meetingId: number, athletes: readonly AthleteInput[]): Promise<ImportCounts> {
  await getDb();
  const counts: ImportCounts = { imported: 0, skipped: 0 };
  for (const athlete of athletes) {
    try {
      await createAthlete(meetingId, athlete);
      counts.imported += 1;
    } catch {
      counts.skipped += 1;
    }
  }
  return counts;
}
