import { allocateAthletes, AthleteBatch, createTeam, findMatchingRace, type RaceFilters, type TeamInput } from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { AthleteRegister, type AthleteIdentity } from './athlete-register';
import { columnTeamName, NEW_TEAM, type ImportTeam, type PreviewRow } from './import-preview';
import { teamCodeFromName, teamNameKey } from '../../domain/team-code';

export interface ImportResult {
  imported: number;
  skipped: number;
  /** Why the import stopped before its last row, when the database itself failed. */
  stopped?: string;
  /** Athletes stored whose race entry the database itself could not store, when the import did not stop. */
  unentered?: string;
}

// A statement refused for what this row holds (a bib already worn, say); every other failure is
// the database's own (full, locked, read-only, unreachable) and would fail every later row too.
const isRowProblem = (error: unknown): boolean => /constraint failed/i.test(errorText(error));

/** How far a running import is: rows stored or given up, of the rows that are ready. */
export interface ImportProgress {
  done: number;
  total: number;
}

export interface ImportRun {
  meetingId: number;
  rows: readonly PreviewRow[];
  /** The team step's new team; only when the team column is not mapped and the step chose to create one. */
  newTeam: TeamInput | null;
  /** The wizard's team list; the teams the import creates are appended to it. */
  teams: ImportTeam[];
  /** The code each new team of the team column is made with (the preview's). */
  newTeamCodes: ReadonlyMap<string, string>;
  races: readonly (RaceFilters & { id: number })[];
  autoAllocateOnImport: boolean;
  onProgress?: (progress: ImportProgress) => void;
}

/** A team named by the team column: the one made earlier in this run, else a new one with the preview's code. */
async function columnTeam(run: ImportRun, name: string, made: Map<string, number>): Promise<number | null> {
  const known = made.get(name);
  if (known !== undefined) return known;
  const short_code = run.newTeamCodes.get(name) ?? teamCodeFromName(name);
  let id: number | null;
  try {
    id = await createTeam(run.meetingId, { name, short_code });
    run.teams.push({ id, name, short_code });
  } catch (error) {
    if (!isRowProblem(error)) throw error;
    // Refused: a team of that name is there already. One of another name never takes these rows.
    const key = teamNameKey(name);
    id = run.teams.find((team) => teamNameKey(team.name) === key)?.id ?? null;
  }
  if (id !== null) made.set(name, id);
  return id;
}

/**
 * Rows stored together: one batch of athletes, then one of their race entries. On this
 * machine's file each batch is one transaction, so an import stopped midway keeps whole batches.
 */
const ROWS_PER_BATCH = 250;

/** The database failed for this row as it would for every later one. */
class ImportStop extends Error {
  constructor(
    readonly row: number,
    readonly reason: unknown,
  ) {
    super(errorText(reason));
  }
}

async function importRows(run: ImportRun): Promise<ImportResult> {
  let stepTeam: number | null = null;
  if (run.newTeam) {
    stepTeam = await createTeam(run.meetingId, run.newTeam);
    run.teams.push({ id: stepTeam, name: run.newTeam.name, short_code: run.newTeam.short_code.toUpperCase() });
  }

  const ready = run.rows.filter((row) => row._errors.length === 0);
  const progress: ImportProgress = { done: 0, total: ready.length };
  run.onProgress?.({ ...progress });
  const athletes = await AthleteBatch.start(run.meetingId);
  const allocate = run.autoAllocateOnImport && run.races.length > 0;
  // An entry refused for what it holds is left out, as the organiser can make it by hand; one the
  // database could not store is counted and said, and importing the file again makes it.
  let unentered = 0;
  let entryFailure = '';
  const entryNote = () => (unentered > 0 ? `, ${unentered} of them without a race entry` : '');
  const enter = async (stored: readonly { row: PreviewRow; athleteId: number }[]): Promise<void> => {
    if (!allocate) return;
    const pairs = stored.flatMap(({ row, athleteId }) => {
      const match = findMatchingRace({ gender: row.gender || null, age_category: row.age_category || null }, run.races);
      return match?.race ? [{ raceId: match.race.id, athleteId }] : [];
    });
    let answers: (Error | null)[];
    try {
      answers = await allocateAthletes(pairs);
    } catch (error) {
      answers = pairs.map(() => (error instanceof Error ? error : new Error(String(error))));
    }
    for (const failure of answers) {
      if (failure === null || isRowProblem(failure)) continue;
      unentered += 1;
      entryFailure = errorText(failure);
    }
  };
  const imported = new AthleteRegister();
  let importedCount = 0;
  const made = new Map<string, number>();
  let queued: { row: PreviewRow; identity: AthleteIdentity }[] = [];
  const queuedRegister = new AthleteRegister();

  // `handled`: the ready rows dealt with once these are stored.
  const storeQueued = async (handled: number): Promise<void> => {
    const rows = queued;
    queued = [];
    let answers: (number | Error)[];
    try {
      answers = await athletes.store();
    } catch (error) {
      throw new ImportStop(rows[0].row._row, error);
    }
    const stored: { row: PreviewRow; athleteId: number }[] = [];
    let stop: ImportStop | null = null;
    answers.forEach((answer, i) => {
      const { row, identity } = rows[i];
      if (typeof answer === 'number') {
        importedCount += 1;
        imported.add(identity);
        stored.push({ row, athleteId: answer });
      } else if (!isRowProblem(answer)) {
        stop ??= new ImportStop(row._row, answer);
      }
    });
    await enter(stored);
    if (stop) throw stop;
    progress.done = handled;
    run.onProgress?.({ ...progress });
  };

  try {
    for (const [index, row] of ready.entries()) {
      const columnName = columnTeamName(row.team_id);
      let teamId: number | null;
      try {
        if (row.team_id === NEW_TEAM) teamId = stepTeam;
        else if (columnName !== null) teamId = await columnTeam(run, columnName, made);
        else teamId = typeof row.team_id === 'number' ? row.team_id : null;
      } catch (error) {
        throw new ImportStop(row._row, error);
      }
      const identity = { ...row, team: teamId };
      // Whether a repeat is one depends on whether the row it repeats was stored.
      if (queuedRegister.has(identity)) {
        await storeQueued(index);
        queuedRegister.clear();
      }
      if (teamId === null || imported.has(identity)) continue;
      athletes.add({
        team_id: teamId,
        first_name: row.first_name,
        last_name: row.last_name,
        dob: row.dob || null,
        gender: row.gender || null,
        age_category: row.age_category || null,
        bib_number: row.bib_number,
      });
      queued.push({ row, identity });
      queuedRegister.add(identity);
      if (queued.length >= ROWS_PER_BATCH) {
        await storeQueued(index + 1);
        queuedRegister.clear();
      }
    }
    if (queued.length > 0 || progress.done < ready.length) await storeQueued(ready.length);
  } catch (error) {
    if (!(error instanceof ImportStop)) throw error;
    const stopped = `Import stopped at row ${error.row}: ${error.message} — ${importedCount} athletes were stored${entryNote()}`;
    return { imported: importedCount, skipped: run.rows.length - importedCount, stopped };
  }
  // What an import cut short stored without its race entry is entered now.
  await enter(run.rows.flatMap((row) => (row.unenteredAthleteId !== null ? [{ row, athleteId: row.unenteredAthleteId }] : [])));
  const result: ImportResult = { imported: importedCount, skipped: run.rows.length - importedCount };
  if (unentered > 0) result.unentered = `${unentered} imported ${unentered === 1 ? 'athlete has' : 'athletes have'} no race entry: ${entryFailure}`;
  return result;
}

/**
 * Creates the missing teams and the athletes of the ready rows, one row at a time, and reports
 * the counts. Null when the import could not run; its notification says why.
 */
export async function runImport(run: ImportRun): Promise<ImportResult | null> {
  let result: ImportResult;
  try {
    result = await importRows(run);
  } catch (error) {
    toastError(`Import failed: ${errorText(error)}`);
    return null;
  }
  if (result.stopped) {
    toastError(result.stopped);
    return result;
  }
  toastSuccess(`Imported ${result.imported} athletes`);
  if (result.skipped > 0) toastWarn(`${result.skipped} skipped`);
  if (result.unentered) toastWarn(result.unentered);
  return result;
}
