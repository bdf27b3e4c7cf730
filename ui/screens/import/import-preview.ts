import { calcAgeCategory } from '../../database';
import { mappedCell, type ColumnMapping } from './column-mapping';
import type { ParsedSource } from './parse-delimited';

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
  _errors: string[];
  /** Position among the data rows, from 1. */
  _row: number;
}

export interface RowErrors {
  row: number;
  errors: string[];
}

export interface ImportPreview {
  rows: PreviewRow[];
  errors: RowErrors[];
  ready: number;
  skipped: number;
  duplicates: number;
  /** Distinct names of the teams the team column asks for that do not exist yet. */
  newTeams: string[];
}

export interface PreviewContext {
  meetingDate: string | null;
  teams: readonly ImportTeam[];
  /** The name typed in the team step for its new team. */
  newTeamName: string;
}

export const DUPLICATE_ERROR = 'Duplicate name in file';

/** First and last name, lower-cased, as one key; rows are the same athlete when their keys agree. */
export function nameKey(first: string, last: string): string {
  return `${first.trim().toLowerCase()}|${last.trim().toLowerCase()}`;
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

/** The whole number the cell starts with; none for an empty cell, one that starts otherwise, or 0. */
function readBib(cell: string): number | null {
  const digits = /^\d+/.exec(cell);
  const bib = digits ? Number(digits[0]) : 0;
  return bib > 0 ? bib : null;
}

type RowTeam = Pick<PreviewRow, 'team_id' | 'team_name' | 'team_new'>;

function rowTeam(choice: TeamChoice, teamCell: string, context: PreviewContext): RowTeam {
  if (choice === NEW_TEAM) return { team_id: NEW_TEAM, team_name: context.newTeamName, team_new: true };
  if (choice !== null) {
    const team = context.teams.find((t) => t.id === choice);
    return { team_id: choice, team_name: team?.name ?? '', team_new: false };
  }
  if (teamCell === '') return { team_id: null, team_name: '', team_new: false };
  const wanted = teamCell.toLowerCase();
  const found = context.teams.find((t) => t.name.toLowerCase() === wanted || t.short_code.toLowerCase() === wanted);
  if (found) return { team_id: found.id, team_name: found.name, team_new: false };
  return { team_id: newTeamFromColumn(teamCell), team_name: teamCell, team_new: true };
}

/** Every row with its values, its team and its problems, and what the import would do with them. */
export function buildImportPreview(
  source: ParsedSource,
  mapping: ColumnMapping,
  choice: TeamChoice,
  context: PreviewContext,
): ImportPreview {
  const seen = new Set<string>();
  const rows = source.rows.map((cells, index): PreviewRow => {
    const cell = (key: Parameters<typeof mappedCell>[2]) => mappedCell(cells, mapping, key);
    const first_name = cell('first_name');
    const last_name = cell('last_name');
    const dob = cell('dob');

    let isDuplicate = false;
    if (first_name !== '' || last_name !== '') {
      const key = nameKey(first_name, last_name);
      isDuplicate = seen.has(key);
      seen.add(key);
    }

    let age_category = cell('age_category');
    if (age_category === '' && dob !== '' && context.meetingDate) {
      age_category = calcAgeCategory(dob, context.meetingDate) ?? '';
    }

    const team = rowTeam(choice, cell('team'), context);
    const errors: string[] = [];
    if (first_name === '') errors.push('Missing first name');
    if (last_name === '') errors.push('Missing last name');
    if (team.team_id === null) errors.push('No team assigned');
    if (isDuplicate) errors.push(DUPLICATE_ERROR);

    return {
      first_name,
      last_name,
      dob,
      gender: readGender(cell('gender')),
      age_category,
      bib_number: readBib(cell('bib_number')),
      ...team,
      isDuplicate,
      _errors: errors,
      _row: index + 1,
    };
  });

  const failing = rows.filter((row) => row._errors.length > 0);
  const newTeams = new Set<string>();
  for (const row of rows) {
    const name = columnTeamName(row.team_id);
    if (name !== null) newTeams.add(name);
  }
  return {
    rows,
    errors: failing.map((row) => ({ row: row._row, errors: row._errors })),
    ready: rows.length - failing.length,
    skipped: failing.length,
    duplicates: rows.filter((row) => row.isDuplicate).length,
    newTeams: [...newTeams],
  };
}
