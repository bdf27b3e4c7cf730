import { allocateAthlete, AthleteBatch, createTeam, findMatchingRace, type RaceFilters, type TeamInput } from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { AthleteRegister } from './athlete-register';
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

/** The new athlete's id; null when the row is left out. */
async function importRow(row: PreviewRow, teamId: number | null, athletes: AthleteBatch): Promise<number | null> {
  if (teamId === null) return null;
  try {
    return await athletes.create({
      team_id: teamId,
      first_name: row.first_name,
      last_name: row.last_name,
      dob: row.dob || null,
      gender: row.gender || null,
      age_category: row.age_category || null,
      bib_number: row.bib_number,
    });
  } catch (error) {
    if (isRowProblem(error)) return null;
    throw error;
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
  // Nothing reads an allocation's answer, so the next row goes ahead while it is stored.
  const allocations: Promise<void>[] = [];
  // An entry refused for what it holds is left out, as the organiser can make it by hand; one the
  // database could not store is counted and said, and importing the file again makes it.
  let unentered = 0;
  let entryFailure = '';
  const entryNote = () => (unentered > 0 ? `, ${unentered} of them without a race entry` : '');
  const enter = (row: PreviewRow, athleteId: number): void => {
    if (!allocate) return;
    const match = findMatchingRace({ gender: row.gender || null, age_category: row.age_category || null }, run.races);
    if (!match?.race) return;
    allocations.push(
      allocateAthlete(match.race.id, athleteId).catch((error: unknown) => {
        if (isRowProblem(error)) return;
        unentered += 1;
        entryFailure = errorText(error);
      }),
    );
  };
  const imported = new AthleteRegister();
  let importedCount = 0;
  const made = new Map<string, number>();

  for (const row of ready) {
    let athleteId: number | null;
    try {
      const columnName = columnTeamName(row.team_id);
      let teamId: number | null;
      if (row.team_id === NEW_TEAM) teamId = stepTeam;
      else if (columnName !== null) teamId = await columnTeam(run, columnName, made);
      else teamId = typeof row.team_id === 'number' ? row.team_id : null;
      const identity = { ...row, team: teamId };
      athleteId = imported.has(identity) ? null : await importRow(row, teamId, athletes);
      if (athleteId !== null) imported.add(identity);
    } catch (error) {
      await Promise.all(allocations);
      const stopped = `Import stopped at row ${row._row}: ${errorText(error)} — ${importedCount} athletes were stored${entryNote()}`;
      return { imported: importedCount, skipped: run.rows.length - importedCount, stopped };
    }
    if (athleteId !== null) {
      importedCount += 1;
      enter(row, athleteId);
    }
    progress.done += 1;
    run.onProgress?.({ ...progress });
  }
  // What an import cut short stored without its race entry is entered now.
  for (const row of run.rows) if (row.unenteredAthleteId !== null) enter(row, row.unenteredAthleteId);
  await Promise.all(allocations);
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
