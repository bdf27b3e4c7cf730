import { describe, expect, it } from 'vitest';
import { autoMapColumns, type ColumnMapping } from './column-mapping';
import { buildImportPreview, NEW_TEAM, type ImportTeam, type MeetingAthlete, type PreviewContext, type TeamChoice } from './import-preview';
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
    meetingAthletes: [],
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
    ['999999999', 999_999_999],
    ['000000000000012', 12],
  ])('bib cell %j reads %j', (cell, bib) => {
    const row = preview(`First,Last,Bib,Club\nAnn,Lee,${cell},HWK`).rows[0];
    expect(row.bib_number).toBe(bib);
    expect(row._errors).toEqual([]);
  });

  it.each(['1000000000', '100000000000000000000', '9007199254740993', '1234567890abc'])('refuses bib cell %j as out of range', (cell) => {
    const result = preview(`First,Last,Bib,Club\nAnn,Lee,${cell},HWK\nBo,Ng,,HWK`);
    expect(result.rows[0]).toMatchObject({ bib_number: null, _errors: ['Bib out of range'] });
    expect(result).toMatchObject({ ready: 1, skipped: 1 });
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

describe('bibs already worn', () => {
  it('skips a row whose bib the meeting or an earlier stored row has, numbering blank bibs as the import will', () => {
    const text = [
      'First,Last,Bib,Club',
      'Ann,Lee,7,HWK', // the meeting has 7
      'Bo,Ng,,HWK', // gets 11, one more than the meeting's largest
      'Cy,Oh,11,HWK', // so 11 is taken now
      'Di,Po,12,HWK',
      'Di,Po,13,HWK', // a duplicate name takes no bib
      'Ed,Qu,13,HWK',
      'Fa,Ro,12,HWK',
    ].join('\n');
    const wearers = [7, 10].map((bib): MeetingAthlete => ({
      id: bib,
      first_name: 'Zed',
      last_name: `Bib${bib}`,
      team: 7,
      dob: null,
      bib_number: bib,
      entered: true,
    }));
    const result = preview(text, null, { meetingAthletes: wearers });
    expect(result.errors).toEqual([
      { row: 1, errors: ['Bib 7 is already in the meeting'] },
      { row: 3, errors: ['Bib 11 is taken by an earlier row'] },
      { row: 5, errors: ['Duplicate name in file'] },
      { row: 7, errors: ['Bib 12 is taken by an earlier row'] },
    ]);
    expect(result).toMatchObject({ ready: 3, skipped: 4 });
  });
});

describe('new teams whose codes would meet', () => {
  it('gives each new team a code of its own, and one team to spellings that differ only in capitals and blanks', () => {
    const text = [
      'First,Last,Club',
      'A,One,Pinelands High',
      'B,Two,Pinelands Primary',
      'C,Three,Hillcrest Hawks', // HILLCR, which the meeting's Hill Crest has
      'D,Four,HWK Juniors', // HWKJUN
      'E,Five,PINELANDS  high',
      'F,Six,Pinelands Prep',
    ].join('\n');
    const teams = [...TEAMS, { id: 11, name: 'Hill Crest', short_code: 'hillcr' }];
    const result = preview(text, null, { teams });
    expect(result.newTeams).toEqual(['Pinelands High', 'Pinelands Primary', 'Hillcrest Hawks', 'HWK Juniors', 'Pinelands Prep']);
    expect([...result.newTeamCodes]).toEqual([
      ['Pinelands High', 'PINELA'],
      ['Pinelands Primary', 'PINEL2'],
      ['Hillcrest Hawks', 'HILLC2'],
      ['HWK Juniors', 'HWKJUN'],
      ['Pinelands Prep', 'PINEL3'],
    ]);
    expect(result.otherCodes).toEqual([
      { name: 'Pinelands Primary', code: 'PINEL2', own: 'PINELA', holder: 'Pinelands High' },
      { name: 'Hillcrest Hawks', code: 'HILLC2', own: 'HILLCR', holder: 'Hill Crest' },
      { name: 'Pinelands Prep', code: 'PINEL3', own: 'PINELA', holder: 'Pinelands High' },
    ]);
    expect(result.rows[4]).toMatchObject({ team_id: '__new__:Pinelands High', team_name: 'Pinelands High', team_new: true });
  });
});

describe('duplicates and errors', () => {
  it('marks every repeat of a name in the same team after the first, in any mix of capitals and spaces', () => {
    const result = preview('First,Last,Club\nAnn,Lee,HWK\nANN, lee ,HWK\nBo,Ng,HWK\nann,LEE,Hillcrest Harriers');
    expect(result.rows.map((r) => r.isDuplicate)).toEqual([false, true, false, true]);
    expect(result).toMatchObject({ ready: 2, skipped: 2, duplicates: 2 });
    expect(result.errors).toEqual([
      { row: 2, errors: ['Duplicate name in file'] },
      { row: 4, errors: ['Duplicate name in file'] },
    ]);
  });

  it('takes two children of one name for two when their teams or their dates of birth differ', () => {
    const result = preview(
      [
        'First,Last,Club,DOB',
        'Jack,Murphy,HWK,2014-02-01',
        'Jack,Murphy,RAC,2014-02-01', // another school
        'Jack,Murphy,New School,',
        'Jack,Murphy,HWK,2012-09-30', // another child of the same school
        'Jack,Murphy,HWK,', // without a date: the same as either
        'Jack,Murphy,RAC,2014-02-01',
      ].join('\n'),
    );
    expect(result.rows.map((r) => r.isDuplicate)).toEqual([false, false, false, false, true, true]);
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

describe('athletes already in the meeting', () => {
  // What an import cut short left behind: Ann of Hillcrest, with and without a date of birth.
  const inMeeting: MeetingAthlete[] = [
    { id: 1, first_name: 'Ann', last_name: 'Lee', team: 7, dob: '2013-04-05', bib_number: 1, entered: true },
    { id: 2, first_name: 'Bo', last_name: 'Ng', team: 7, dob: null, bib_number: 2, entered: false },
  ];

  it.each([
    ['the same name, team and date of birth', 'ann,LEE,HWK,2013-04-05', true],
    ['a date of birth on one side only', 'Bo,Ng,HWK,2012-01-01', true],
    ['another team', 'Ann,Lee,RAC,2013-04-05', false],
    ['another date of birth', 'Ann,Lee,HWK,2014-04-05', false],
    ['a team the import creates', 'Ann,Lee,New School,2013-04-05', false],
  ])('%s: skipped as in the meeting = %s', (_, line, skipped) => {
    const result = preview(`First,Last,Club,DOB\n${line}`, null, { meetingAthletes: inMeeting });
    expect(result.rows[0]._errors.includes('Already in the meeting')).toBe(skipped);
    expect(result).toMatchObject({ ready: skipped ? 0 : 1, skipped: skipped ? 1 : 0, alreadyInMeeting: skipped ? 1 : 0, duplicates: 0 });
  });

  it('reads the team of the team step for every row', () => {
    const result = preview('First,Last\nAnn,Lee\nCy,Oh', 7, { meetingAthletes: inMeeting });
    expect(result.rows.map((r) => r._errors)).toEqual([['Already in the meeting'], []]);
  });

  it('names the athlete a row repeats only when that athlete is in no race', () => {
    const result = preview('First,Last,Club\nAnn,Lee,HWK\nBo,Ng,HWK\nCy,Oh,HWK\nBo,Ng,RAC', null, { meetingAthletes: inMeeting });
    expect(result.rows.map((r) => r.unenteredAthleteId)).toEqual([null, 2, null, null]);
  });
});
