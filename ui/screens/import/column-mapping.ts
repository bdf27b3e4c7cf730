export type ImportFieldKey = 'first_name' | 'last_name' | 'dob' | 'gender' | 'age_category' | 'bib_number' | 'team';

export interface ImportField {
  key: ImportFieldKey;
  label: string;
  required: boolean;
}

export const IMPORT_FIELDS: readonly ImportField[] = [
  { key: 'first_name', label: 'First Name', required: true },
  { key: 'last_name', label: 'Last Name', required: true },
  { key: 'dob', label: 'Date of Birth', required: false },
  { key: 'gender', label: 'Gender', required: false },
  { key: 'age_category', label: 'Age Category', required: false },
  { key: 'bib_number', label: 'Bib Number', required: false },
  { key: 'team', label: 'Team', required: false },
];

/** Normalised header names (lower case, letters and digits only); no name belongs to two fields. */
export const COLUMN_ALIASES: Readonly<Record<ImportFieldKey, readonly string[]>> = {
  first_name: ['firstname', 'first', 'fname', 'forename', 'name'],
  last_name: ['lastname', 'last', 'lname', 'surname', 'family'],
  dob: ['dob', 'dateofbirth', 'birthdate', 'born', 'birthday'],
  gender: ['gender', 'sex', 'mf'],
  age_category: ['agecategory', 'agecat', 'category', 'cat', 'agegroup', 'group'],
  bib_number: ['bib', 'bibnumber', 'bibno', 'number', 'no', 'startnumber'],
  team: ['team', 'club', 'school', 'teamname', 'clubname', 'teamcode'],
};

/** Field → column position (0 is the first column); null while the field is not mapped. */
export type ColumnMapping = Record<ImportFieldKey, number | null>;

export function emptyMapping(): ColumnMapping {
  return { first_name: null, last_name: null, dob: null, gender: null, age_category: null, bib_number: null, team: null };
}

function normaliseHeader(header: string): string {
  return header.toLowerCase().replace(/[^a-z0-9]/g, '');
}

/** Each field takes the leftmost column whose header is one of its aliases. */
export function autoMapColumns(headers: readonly string[]): ColumnMapping {
  const normalised = headers.map(normaliseHeader);
  const mapping = emptyMapping();
  for (const { key } of IMPORT_FIELDS) {
    const column = normalised.findIndex((header) => COLUMN_ALIASES[key].includes(header));
    mapping[key] = column < 0 ? null : column;
  }
  return mapping;
}

/** The trimmed cell of the field's column in a row; empty when unmapped or missing. */
export function mappedCell(row: readonly string[], mapping: ColumnMapping, key: ImportFieldKey): string {
  const column = mapping[key];
  if (column === null) return '';
  return (row[column] ?? '').trim();
}
