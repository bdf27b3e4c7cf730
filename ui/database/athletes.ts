import { TEAM_LABEL_COLUMNS, TEAM_OF_ATHLETE } from './athlete-label';
import { getDb } from './db';
import { updateRow } from './row-update';
import type { AthleteFilters, AthleteInput, AthleteListRow, AthleteRow, BatchStatement, QueryHandle } from './types';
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
    `SELECT a.*, ${TEAM_LABEL_COLUMNS}
      FROM athletes a ${TEAM_OF_ATHLETE}
      WHERE ${conditions.join(' AND ')}
      ORDER BY a.last_name, a.first_name`,
    params,
  );
}

async function readNextBib(db: QueryHandle, meetingId: number): Promise<number> {
  const [{ next_bib }] = await db.select<{ next_bib: number }>(
    'SELECT COALESCE(MAX(bib_number), 0) + 1 as next_bib FROM athletes WHERE meeting_id = ?',
    [meetingId],
  );
  return next_bib;
}

const INSERT_ATHLETE = `INSERT INTO athletes (meeting_id, team_id, first_name, last_name, dob, gender, age_category, bib_number)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`;

function athleteValues(meetingId: number, athlete: AthleteInput, bib: Bib): unknown[] {
  return [
    meetingId,
    emptyToNull(athlete.team_id),
    athlete.first_name,
    athlete.last_name,
    emptyToNull(athlete.dob),
    emptyToNull(athlete.gender),
    emptyToNull(athlete.age_category),
    bib,
  ];
}

async function insertAthlete(db: QueryHandle, meetingId: number, athlete: AthleteInput, bib: Bib): Promise<number> {
  return newRowId(await db.execute(INSERT_ATHLETE, athleteValues(meetingId, athlete, bib)));
}

type Bib = NonNullable<AthleteInput['bib_number']>;

/** The bib to store: the athlete's own, unchanged, else the meeting's next one. */
function bibFor(athlete: AthleteInput, nextBib: number): Bib {
  return isEmpty(athlete.bib_number) ? nextBib : (athlete.bib_number as Bib);
}

/** A given bib is stored as it is; without one the athlete gets one more than the meeting's largest. */
export async function createAthlete(meetingId: number, athlete: AthleteInput): Promise<number> {
  const db = await getDb();
  const nextBib = await readNextBib(db, meetingId);
  return insertAthlete(db, meetingId, athlete, bibFor(athlete, nextBib));
}

/**
 * Creates many athletes of one meeting with the bibs that createAthlete would give them, reading
 * the meeting's next bib once rather than before every athlete: the numbering follows the bibs
 * this run queues. Queued athletes are stored together by `store`, in one transaction on this
 * machine's file. Another machine adding athletes to the meeting meanwhile is the same race that
 * createAthlete has between its read and its insert.
 */
export class AthleteBatch {
  #queued: BatchStatement[] = [];

  private constructor(
    private readonly meetingId: number,
    private nextBib: number,
  ) {}

  static async start(meetingId: number): Promise<AthleteBatch> {
    return new AthleteBatch(meetingId, await readNextBib(await getDb(), meetingId));
  }

  get size(): number {
    return this.#queued.length;
  }

  /**
   * Queues the athlete with its bib. The numbering moves on as if it were stored: one refused
   * for its bib wore one that the meeting has already, so the next number is the same either way.
   */
  add(athlete: AthleteInput): void {
    const bib = bibFor(athlete, this.nextBib);
    this.#queued.push({ sql: INSERT_ATHLETE, params: athleteValues(this.meetingId, athlete, bib) });
    const stored = Number(bib);
    if (Number.isSafeInteger(stored)) this.nextBib = Math.max(this.nextBib, stored + 1);
  }

  /** Stores what is queued: per athlete in queue order its new id, or the error that refused it. */
  async store(): Promise<(number | Error)[]> {
    const statements = this.#queued;
    this.#queued = [];
    if (statements.length === 0) return [];
    const answers = await (await getDb()).executeBatch(statements);
    return answers.map((answer) => (answer instanceof Error ? answer : newRowId(answer)));
  }
}

/**
 * Stores the bib as given: an emptied bib leaves the athlete without one. Given the row the form
 * was filled from, writes only what the form changed (see updateRow).
 */
export async function updateAthlete(athleteId: number, athlete: AthleteInput, loaded?: AthleteRow | null): Promise<void> {
  const bib = athlete.bib_number === '' ? null : (athlete.bib_number ?? null);
  const db = await getDb();
  await updateRow(db, {
    table: 'athletes',
    id: athleteId,
    columns: {
      team_id: { value: emptyToNull(athlete.team_id), label: 'team' },
      first_name: { value: athlete.first_name, label: 'first name' },
      last_name: { value: athlete.last_name, label: 'last name' },
      dob: { value: emptyToNull(athlete.dob), label: 'date of birth' },
      gender: { value: emptyToNull(athlete.gender), label: 'gender' },
      age_category: { value: emptyToNull(athlete.age_category), label: 'category' },
      bib_number: { value: bib, label: 'bib' },
    },
    loaded,
  });
}

/** Its entries go with it; its finishing places stay, without an athlete. */
export async function deleteAthlete(athleteId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM athletes WHERE id = ?', [athleteId]);
}

/**
 * A list of athletes created in one call, for callers to come (the import screen numbers its rows
 * through AthleteBatch). One failing athlete does not stop the others; it is counted as skipped.
 */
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
