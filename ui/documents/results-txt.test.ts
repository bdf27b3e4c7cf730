import { describe, expect, it } from 'vitest';
import { exportResultsTxt } from './results-txt';
import { emptyPlace, finish, raceResults } from '../../tests/support/results-fixture';

const OPENING = [
  'RESULTS: U13 Girls',
  'Winter League | 2025-03-15 | Green Park | 3km',
  '='.repeat(60),
  'POS  BIB  ATHLETE                      TEAM  CAT   TIME',
  '-'.repeat(60),
];

const lines = (text: string) => text.split('\n');

const GOLD_LINE = '  1  [G]    7  ' + 'Smith, Anna' + ' '.repeat(17) + '  ABC   U13   12:34';

describe('exportResultsTxt', () => {
  it('writes an empty race as its eight fixed lines with no final line feed', () => {
    const { text, fileName, type } = exportResultsTxt(raceResults([]));
    expect(text).toBe([...OPENING, '', 'TEAM STANDINGS (top 5 scorers · low score wins)', '-'.repeat(50)].join('\n'));
    expect(lines(text)).toHaveLength(8);
    expect(text.endsWith('\n')).toBe(false);
    expect(text).toContain('\u00b7');
    expect(fileName).toBe('U13_Girls_results.txt');
    expect(type).toBe('text/plain');
  });

  it('keeps the gold example line at 62 characters', () => {
    expect(GOLD_LINE).toHaveLength(62);
  });

  it.each([
    {
      name: 'the 62-character gold line',
      row: finish(1, { bib_number: 7, last_name: 'Smith', first_name: 'Anna', team_code: 'ABC', age_category: 'U13', finish_time: '12:34' }),
      line: GOLD_LINE,
    },
    {
      name: 'no medal, no time: four blanks for the mark, nothing trimmed at the end',
      row: finish(4, { bib_number: 123, last_name: 'Ndlovu', first_name: 'Thandi', team_code: 'XY', age_category: 'U9', finish_time: null }),
      line: '  4       123  ' + 'Ndlovu, Thandi'.padEnd(28) + '  XY    U9    ',
    },
    {
      name: 'a 7-character category pushes the time 3 to the right',
      row: finish(2, { bib_number: 7, age_category: 'Masters', finish_time: '12:34' }),
      line: '  2  [S]    7  ' + 'Smith, Anna'.padEnd(28) + '  ABC   Masters  12:34',
    },
    {
      name: 'a 6-character code pushes the rest 2 to the right',
      row: finish(3, { bib_number: 7, team_code: 'ABCDEF', finish_time: '12:34' }),
      line: '  3  [B]    7  ' + 'Smith, Anna'.padEnd(28) + '  ABCDEF  U13   12:34',
    },
    {
      name: 'a name longer than 28 characters is cut to 28',
      row: finish(5, { bib_number: 7, last_name: 'Vandermerwe-Oosthuizen', first_name: 'Anna-Marie', finish_time: '12:34' }),
      line: '  5         7  Vandermerwe-Oosthuizen, Anna  ABC   U13   12:34',
    },
    {
      name: 'a place without an athlete: empty bib, ", " as the name',
      row: emptyPlace(6),
      line: '  6' + ' '.repeat(12) + ', '.padEnd(28) + '  ' + '    ' + '  ' + '    ' + '  ',
    },
    {
      name: 'long place and bib are written whole',
      row: finish(1234, { bib_number: 56789, finish_time: '1:02:03' }),
      line: '1234      56789  ' + 'Smith, Anna'.padEnd(28) + '  ABC   U13   1:02:03',
    },
  ])('$name', ({ row, line }) => {
    const [result] = lines(exportResultsTxt(raceResults([row])).text).slice(5, 6);
    expect(result).toBe(line);
  });

  it('measures names in characters, never splitting one', () => {
    const row = finish(1, { last_name: 'Ngcobo-Ṩ🏃‍', first_name: '🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃🏃', finish_time: 'x' });
    const line = lines(exportResultsTxt(raceResults([row])).text)[5];
    const name = [...line].slice(15, 43).join('');
    expect([...name]).toHaveLength(28);
    expect(line).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/);
  });

  it('lists the status rows after the results, the empty line only before DNF', () => {
    const rows = [
      finish(1, { bib_number: 11, last_name: 'One' }),
      finish(2, { bib_number: 12, last_name: 'Two', dnf: 1 }),
      finish(3, { bib_number: 13, last_name: 'Three', dns: 1 }),
      finish(4, { bib_number: 14, last_name: 'Four', dnf: 1 }),
      finish(5, { bib_number: null, last_name: null, dsq: 1 }),
    ];
    const text = lines(exportResultsTxt(raceResults(rows)).text);
    expect(text.slice(6, 11)).toEqual(['', 'DNF: 12 Two, 14 Four', 'DNS: 13 Three', 'DSQ:  ', '']);
  });

  it('puts the DNS line straight after the last result when there is no DNF', () => {
    const text = lines(exportResultsTxt(raceResults([finish(1), finish(2, { bib_number: 9, last_name: 'Late', dns: 1 })])).text);
    expect(text[5]).toMatch(/^ {2}1 {2}\[G\]/);
    expect(text[6]).toBe('DNS: 9 Late');
    expect(text[7]).toBe('');
  });

  it('numbers every standing, incomplete ones too, and cuts team names to 24', () => {
    const rows = [
      finish(1, { team_code: 'A', team_name: 'Alpha' }),
      finish(2, { team_code: 'LONGCODE', team_name: 'The Very Long Named Athletic Club' }),
      finish(3, { team_code: 'A', team_name: 'Alpha' }),
      finish(4, { team_code: 'LONGCODE' }),
      finish(5, { team_code: 'B', team_name: 'Beta' }),
    ];
    const text = lines(exportResultsTxt(raceResults(rows, { pointsSystem: 'high', teamScorers: 2 })).text);
    expect(text.slice(-5)).toEqual([
      'TEAM STANDINGS (top 2 scorers · high score wins)',
      '-'.repeat(50),
      ' 1.  A       ' + 'Alpha'.padEnd(24) + '  8 pts  (1, 3)',
      ' 2.  LONGCODE  The Very Long Named Athl  6 pts  (2, 4)',
      ' 3.  B       ' + 'Beta'.padEnd(24) + '  1 pts  (5)',
    ]);
  });

  it.each([
    ['U13 Boys  4 km', 'U13_Boys_4_km_results.txt'],
    ['Senior\tMen\n10km', 'Senior_Men_10km_results.txt'],
    ['Open', 'Open_results.txt'],
  ])('names the file after race %j', (raceName, fileName) => {
    expect(exportResultsTxt(raceResults([], {}, raceName)).fileName).toBe(fileName);
  });
});
