import { BIB_OUT_OF_RANGE, calcAgeCategory, getAllAthleteRacesForMeeting, getAthletes, isBibInRange } from '../../database';
import { AthleteRegister, type AthleteIdentity } from './athlete-register';
import { mappedCell, type ColumnMapping } from './column-mapping';
import type { ParsedSource } from './parse-delimited';
import { freeTeamCode, teamCodeFromName, teamNameKey } from '../../domain/team-code';

/** The team step's new team, which the import creates before any row. */
export const NEW_TEAM = '__new__';
const NEW_FROM_COLUMN = '__new__:';

export interface ImportTeam {
  id: number;
  name: string;
  short_code: string;
}

/** A team id for every row of the file, the team step's new team, or none: each row's team cell decides. */
export type TeamChoice = number | typeof NEW_TEAM | null;

export interface PreviewRow {
  first_name: string;
  last_name: string;
  dob: string;
  gender: '' | 'M' | 'F' | 'X';
  age_category: string;
  bib_number: number | null;
  /** A team id, NEW_TEAM, "__new__:<name>" for a team named by the team column, or null. */
  team_id: number | string | null;
  team_name: string;
  team_new: boolean;
  isDuplicate: boolean;
  /**
   * The meeting's athlete that this row repeats, when that athlete is in no race: an import cut
   * short between storing an athlete and entering it leaves one so, and importing the file again
   * enters it as it would a new one.
   */
  unenteredAthleteId: number | null;
  _errors: string[];
  /** Position among the data rows, from 1. */
  _row: number;
}

export interface RowErrors {
  row: number;
  errors: string[];
}

/** A new team whose own code is taken, by a team of the meeting or an earlier new team, and the code it gets instead. */
export interface OtherCode {
  name: string;
  code: string;
  /** The code its name would give, and the team that holds it. */
  own: string;
  holder: string;
}

export interface ImportPreview {
  rows: PreviewRow[];
  errors: RowErrors[];
  ready: number;
  skipped: number;
  duplicates: number;
  /** Rows of athletes that the meeting already has, which the import skips. */
  alreadyInMeeting: number;
  /** The teams the team column asks for that do not exist yet, each name as the file first gives it. */
  newTeams: string[];
  /** The code each new team is made with: no two teams share one. */
  newTeamCodes: Map<string, string>;
  otherCodes: OtherCode[];
}

export interface PreviewContext {
  meetingDate: string | null;
  teams: readonly ImportTeam[];
  /** The name typed in the team step for its new team. */
  newTeamName: string;
  /** The meeting's athletes now, the bibs they wear, and whether each is in a race. */
  meetingAthletes: readonly MeetingAthlete[];
}

export type MeetingAthlete = AthleteIdentity & { id: number; bib_number: number | null; entered: boolean };

export const DUPLICATE_ERROR = 'Duplicate name in file';
export const IN_MEETING_ERROR = 'Already in the meeting';

/** The meeting's athletes as the preview compares rows with them. */
export async function meetingAthletes(meetingId: number): Promise<MeetingAthlete[]> {
  const [athletes, entries] = await Promise.all([getAthletes(meetingId), getAllAthleteRacesForMeeting(meetingId)]);
  return athletes.map(({ id, first_name, last_name, team_id, dob, bib_number }) => ({
    id,
    first_name,
    last_name,
    team: team_id,
    dob,
    bib_number,
    entered: entries.has(id),
  }));
}

export function newTeamFromColumn(name: string): string {
  return NEW_FROM_COLUMN + name;
}

export function columnTeamName(teamId: number | string | null): string | null {
  return typeof teamId === 'string' && teamId.startsWith(NEW_FROM_COLUMN) ? teamId.slice(NEW_FROM_COLUMN.length) : null;
}

function readGender(cell: string): PreviewRow['gender'] {
  const first = cell.toUpperCase().charAt(0);
  return first === 'M' || first === 'F' || first === 'X' ? first : '';
}

type CellBib = { bib: number | null; outOfRange: boolean };

/** The whole number the cell starts with; none for an empty cell, one that starts otherwise, or 0. */
function readBib(cell: string): CellBib {
  const bib = Number(/^\d+/.exec(cell)?.[0] ?? 0);
  if (bib === 0) return { bib: null, outOfRange: false };
  return isBibInRange(bib) ? { bib, outOfRange: false } : { bib: null, outOfRange: true };
}

/**
 * Numbers the rows that will be stored as the import does, in file order, and gives the reason why
 * a row's own bib would be refused: the meeting or an earlier row of the file already has it.
 */
function bibClashes(rows: readonly PreviewRow[], taken: readonly number[]): Map<PreviewRow, string> {
  const worn = new Map<number, 'meeting' | 'file'>();
  let next = 1;
  for (const bib of taken) {
    worn.set(bib, 'meeting');
    next = Math.max(next, bib + 1);
  }
  const clashes = new Map<PreviewRow, string>();
  for (const row of rows) {
    if (row._errors.length > 0) continue;
    const bib = row.bib_number ?? next;
    const holder = worn.get(bib);
    if (holder) {
      clashes.set(row, holder === 'meeting' ? `Bib ${bib} is already in the meeting` : `Bib ${bib} is taken by an earlier row`);
      continue;
    }
    worn.set(bib, 'file');
    next = Math.max(next, bib + 1);
  }
  return clashes;
}

/**
 * A code of its own for every new team, in the order the file names them, so that two schools
 * whose names begin alike never become one team.
 */
function newTeamCodes(newTeams: readonly string[], teams: readonly ImportTeam[]): { codes: Map<string, string>; otherCodes: OtherCode[] } {
  const holders = new Map(teams.map((team) => [team.short_code.toUpperCase(), team.name]));
  const codes = new Map<string, string>();
  const otherCodes: OtherCode[] = [];
  for (const name of newTeams) {
    const code = freeTeamCode(name, new Set(holders.keys()));
    const own = teamCodeFromName(name);
    if (code !== own) otherCodes.push({ name, code, own, holder: holders.get(own.toUpperCase()) ?? '' });
    codes.set(name, code);
    holders.set(code.toUpperCase(), name);
  }
  return { codes, otherCodes };
}

type RowTeam = Pick<PreviewRow, 'team_id' | 'team_name' | 'team_new'>;

/** The first spelling the file gives each new team's name, by its key. */
type Spellings = Map<string, string>;

function rowTeam(choice: TeamChoice, teamCell: string, context: PreviewContext, spellings: Spellings): RowTeam {
  if (choice === NEW_TEAM) return { team_id: NEW_TEAM, team_name: context.newTeamName, team_new: true };
  if (choice !== null) {
    const team = context.teams.find((t) => t.id === choice);
    return { team_id: choice, team_name: team?.name ?? '', team_new: false };
  }
  if (teamCell === '') return { team_id: null, team_name: '', team_new: false };
  const wanted = teamCell.toLowerCase();
  const found = context.teams.find((t) => t.name.toLowerCase() === wanted || t.short_code.toLowerCase() === wanted);
  if (found) return { team_id: found.id, team_name: found.name, team_new: false };
  const key = teamNameKey(teamCell);
  if (!spellings.has(key)) spellings.set(key, teamCell);
  const name = spellings.get(key)!;
  return { team_id: newTeamFromColumn(name), team_name: name, team_new: true };
}

/** Every row with its values, its team and its problems, and what the import would do with them. */
export function buildImportPreview(source: ParsedSource, mapping: ColumnMapping, choice: TeamChoice, context: PreviewContext): ImportPreview {
  const inFile = new AthleteRegister();
  const inMeeting = new AthleteRegister<MeetingAthlete>();
  for (const athlete of context.meetingAthletes) inMeeting.add(athlete);
  const spellings: Spellings = new Map();
  const rows = source.rows.map((cells, index): PreviewRow => {
    const cell = (key: Parameters<typeof mappedCell>[2]) => mappedCell(cells, mapping, key);
    const first_name = cell('first_name');
    const last_name = cell('last_name');
    const dob = cell('dob');
    const team = rowTeam(choice, cell('team'), context, spellings);
    const identity: AthleteIdentity = { first_name, last_name, team: team.team_id, dob };

    let isDuplicate = false;
    if (first_name !== '' || last_name !== '') {
      isDuplicate = inFile.has(identity);
      inFile.add(identity);
    }

    let age_category = cell('age_category');
    if (age_category === '' && dob !== '' && context.meetingDate) {
      age_category = calcAgeCategory(dob, context.meetingDate) ?? '';
    }

    const { bib, outOfRange } = readBib(cell('bib_number'));
    const known = team.team_id !== null ? inMeeting.find(identity) : undefined;
    const errors: string[] = [];
    if (first_name === '') errors.push('Missing first name');
    if (last_name === '') errors.push('Missing last name');
    if (team.team_id === null) errors.push('No team assigned');
    if (isDuplicate) errors.push(DUPLICATE_ERROR);
    if (known) errors.push(IN_MEETING_ERROR);
    if (outOfRange) errors.push(BIB_OUT_OF_RANGE);

    return {
      first_name,
      last_name,
      dob,
      gender: readGender(cell('gender')),
      age_category,
      bib_number: bib,
      ...team,
      isDuplicate,
      unenteredAthleteId: known && !known.entered ? known.id : null,
      _errors: errors,
      _row: index + 1,
    };
  });

  const takenBibs = context.meetingAthletes.flatMap((athlete) => (athlete.bib_number === null ? [] : [athlete.bib_number]));
  for (const [row, clash] of bibClashes(rows, takenBibs)) row._errors.push(clash);

  const failing = rows.filter((row) => row._errors.length > 0);
  const newTeams = new Set<string>();
  for (const row of rows) {
    const name = columnTeamName(row.team_id);
    if (name !== null) newTeams.add(name);
  }
  const { codes, otherCodes } = newTeamCodes([...newTeams], context.teams);
  return {
    rows,
    errors: failing.map((row) => ({ row: row._row, errors: row._errors })),
    ready: rows.length - failing.length,
    skipped: failing.length,
    duplicates: rows.filter((row) => row.isDuplicate).length,
    alreadyInMeeting: rows.filter((row) => row._errors.includes(IN_MEETING_ERROR)).length,
    newTeams: [...newTeams],
    newTeamCodes: codes,
    otherCodes,
  };
}
