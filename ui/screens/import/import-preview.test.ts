import { describe, expect, it } from 'vitest';
import { autoMapColumns, type ColumnMapping } from './column-mapping';
import { buildImportPreview, NEW_TEAM, type ImportTeam, type PreviewContext, type TeamChoice } from './import-preview';
import { parseDelimited } from './parse-delimited';

const TEAMS: ImportTeam[] = [
  { id: 7, name: 'Hillcrest Harriers', short_code: 'HWK' },
  { id: 9, name: 'Riverside AC', short_code: 'RAC' },
];

function preview(text: string, choice: TeamChoice = null, context: Partial<PreviewContext> = {}, mapping?: Partial<ColumnMapping>) {
  const source = parseDelimited(text);
  return buildImportPreview(source, { ...autoMapColumns(source.headers), ...mapping }, choice, {
    meetingDate: '2025-05-09',
    teams: TEAMS,
    newTeamName: '',
    ...context,
  });
}

describe('field values', () => {
  it.each([
    ['male', 'M'],
    ['Female', 'F'],
    ['x', 'X'],
    ['Boy', ''],
    ['', ''],
    [' f ', 'F'],
  ])('gender cell %j reads %j', (cell, gender) => {
    expect(preview(`First,Last,Sex,Club\nAnn,Lee,${cell},HWK`).rows[0].gender).toBe(gender);
  });

  it.each([
    ['12', 12],
    ['12b', 12],
    ['007', 7],
    ['0', null],
    ['', null],
    ['#12', null],
    ['-5', null],
  ])('bib cell %j reads %j', (cell, bib) => {
    expect(preview(`First,Last,Bib,Club\nAnn,Lee,${cell},HWK`).rows[0].bib_number).toBe(bib);
  });

  it.each([
    ['a written category stays as written', 'u13x', '2012-05-10', '2025-05-09', 'u13x'],
    ['an empty category comes from the date of birth', '', '2012-05-10', '2025-05-09', 'U13'],
    ['a day-first date of birth also gives one', '', '10/05/2012', '2025-05-09', 'U13'],
    ['no meeting date gives none', '', '2012-05-10', null, ''],
    ['an unreadable date of birth gives none', '', 'sometime', '2025-05-09', ''],
  ])('%s', (_case, category, dob, meetingDate, expected) => {
    const row = preview(`First,Last,DOB,Cat,Club\nAnn,Lee,${dob},${category},HWK`, null, { meetingDate }).rows[0];
    expect(row.age_category).toBe(expected);
    expect(row.dob).toBe(dob);
  });

  it('reads unmapped fields and missing cells as empty', () => {
    const row = preview('First,Last,Club,Bib\nAnn,Lee,HWK').rows[0];
    expect(row).toMatchObject({ first_name: 'Ann', last_name: 'Lee', dob: '', gender: '', age_category: '', bib_number: null });
  });
});

describe('teams', () => {
  it('finds a listed team by name or code in any case, and names a new one by the cell', () => {
    const result = preview('First,Last,Club\nA,One,hwk\nB,Two,RIVERSIDE ac\nC,Three,Eastfield\nD,Four,Eastfield\nE,Five,');
    expect(result.rows.map((r) => [r.team_id, r.team_name, r.team_new])).toEqual([
      [7, 'Hillcrest Harriers', false],
      [9, 'Riverside AC', false],
      ['__new__:Eastfield', 'Eastfield', true],
      ['__new__:Eastfield', 'Eastfield', true],
      [null, '', false],
    ]);
    expect(result.newTeams).toEqual(['Eastfield']);
    expect(result.errors).toEqual([{ row: 5, errors: ['No team assigned'] }]);
  });

  it('gives every row the team of the team step, ignoring the team cells', () => {
    const text = 'First,Last,Club\nA,One,Eastfield';
    expect(preview(text, 9, {}, { team: null }).rows[0]).toMatchObject({ team_id: 9, team_name: 'Riverside AC', team_new: false });
    expect(preview(text, 42, {}, { team: null }).rows[0]).toMatchObject({ team_id: 42, team_name: '' });
    const made = preview(text, NEW_TEAM, { newTeamName: 'Westville' }, { team: null });
    expect(made.rows[0]).toMatchObject({ team_id: NEW_TEAM, team_name: 'Westville', team_new: true });
    expect(made.newTeams).toEqual([]);
  });
});

describe('duplicates and errors', () => {
  it('marks every repeat of a name after the first, in any mix of capitals and spaces', () => {
    const result = preview('First,Last,Club\nAnn,Lee,HWK\nANN, lee ,HWK\nBo,Ng,HWK\nann,LEE,RAC');
    expect(result.rows.map((r) => r.isDuplicate)).toEqual([false, true, false, true]);
    expect(result).toMatchObject({ ready: 2, skipped: 2, duplicates: 2 });
    expect(result.errors).toEqual([
      { row: 2, errors: ['Duplicate name in file'] },
      { row: 4, errors: ['Duplicate name in file'] },
    ]);
  });

  it('lists every error of a row in order, and leaves rows without any name out of the duplicates', () => {
    const result = preview('First,Last,Club,Bib\n,,HWK,1\n,,HWK,2\n,Lee,,3\nAnn,,HWK,4\n,Lee,,5\nBo,Ng,HWK,6');
    expect(result.errors).toEqual([
      { row: 1, errors: ['Missing first name', 'Missing last name'] },
      { row: 2, errors: ['Missing first name', 'Missing last name'] },
      { row: 3, errors: ['Missing first name', 'No team assigned'] },
      { row: 4, errors: ['Missing last name'] },
      { row: 5, errors: ['Missing first name', 'No team assigned', 'Duplicate name in file'] },
    ]);
    expect(result).toMatchObject({ ready: 1, skipped: 5, duplicates: 1 });
  });
});
