import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { decodeFileText } from './file-text';
import { parseDelimited, splitCsvLine } from './parse-delimited';

describe('splitCsvLine', () => {
  it.each([
    ['plain cells, trimmed', ' Ann ,  Lee,U13 ', ['Ann', 'Lee', 'U13']],
    ['a quoted surname with a comma, then a first name', '"Smith, Jr.",John', ['Smith, Jr.', 'John']],
    ['a doubled quote inside a quoted name vanishes', '"Thabo ""TJ""",Dlamini', ['Thabo TJ', 'Dlamini']],
    ['an unclosed quote takes the rest of the line', 'Ann,"Lee, Jo,U13', ['Ann', 'Lee, Jo,U13']],
    ['empty cells stay in place', 'Ann,,,', ['Ann', '', '', '']],
    ['one cell', 'Ann', ['Ann']],
    ['quotes in the middle of a cell never reach it', 'An"n"e,Lee', ['Anne', 'Lee']],
  ])('%s', (_case, line, cells) => {
    expect(splitCsvLine(line)).toEqual(cells);
  });
});

describe('parseDelimited', () => {
  it.each([
    ['an empty text', ''],
    ['white space only', ' \n\t\r\n '],
    ['a header line only', 'First,Last\n'],
    ['a header line and blank lines', 'First,Last\n\n  \r\n'],
    ['a single data-less line with tabs', 'First\tLast'],
    ['a header line and rows of empty cells', 'First,Last\n,\n , \n'],
  ])('finds no header row in %s', (_case, text) => {
    expect(parseDelimited(text)).toEqual({ headers: [], rows: [] });
  });

  it('ignores Windows line ends, blank lines and spaces around cells', () => {
    const text = '\r\n First , Last \r\n\r\nAnn, Lee \r\n   \r\n Bo ,Ng\r\n\r\n';
    expect(parseDelimited(text)).toEqual({
      headers: ['First', 'Last'],
      rows: [
        ['Ann', 'Lee'],
        ['Bo', 'Ng'],
      ],
    });
  });

  it('splits every line at tabs when the header line has one, commas included', () => {
    const text = 'First\tLast\tClub\nAnn\tLee, Jr.\tHawks, East\nBo\tNg';
    expect(parseDelimited(text)).toEqual({
      headers: ['First', 'Last', 'Club'],
      rows: [
        ['Ann', 'Lee, Jr.', 'Hawks, East'],
        ['Bo', 'Ng'],
      ],
    });
  });

  it('keeps rows shorter or longer than the header as they are', () => {
    expect(parseDelimited('A,B,C\n1\n1,2,3,4').rows).toEqual([['1'], ['1', '2', '3', '4']]);
  });

  it.each([
    ['a stray quote in tab text is an ordinary character', 'First\tLast\tClub\nBad"Quote\tLee\tHawks', [['Bad"Quote', 'Lee', 'Hawks']]],
    ['a quote in tab text quotes only a whole cell', 'First\tLast\tClub\n"O"Brien\t"Lee"\t"Hawks" B', [['"O"Brien', 'Lee', '"Hawks" B']]],
    ['a quoted tab cell keeps its tab', 'First\tLast\tClub\n"Ann"\t"Lee"\t"A\tB"', [['Ann', 'Lee', 'A\tB']]],
    [
      'an unclosed quote in tab text leaves the next line alone',
      'First\tLast\n"Ann\tLee\nBo\tNg',
      [
        ['"Ann', 'Lee'],
        ['Bo', 'Ng'],
      ],
    ],
    [
      'a quoted comma cell spans lines',
      'First,Last,Club\n"Mary\nJane",Lee,Hawks\nBo,Ng,Owls',
      [
        ['Mary Jane', 'Lee', 'Hawks'],
        ['Bo', 'Ng', 'Owls'],
      ],
    ],
    [
      'a quoted tab cell spans lines with Windows line ends',
      'First\tLast\tClub\r\nAnn\tLee\t"Hill \r\n crest"\r\nBo\tNg\tOwls',
      [
        ['Ann', 'Lee', 'Hill crest'],
        ['Bo', 'Ng', 'Owls'],
      ],
    ],
    ['an unclosed comma quote takes only the rest of its line', 'First,Last\n"Ann,Lee\nBo,Ng', [['Ann,Lee'], ['Bo', 'Ng']]],
  ])('%s', (_case, text, rows) => {
    expect(parseDelimited(text).rows).toEqual(rows);
  });

  it('keeps a first line of empty cells as the header row rather than promoting a data line', () => {
    expect(parseDelimited(',,\nAnn,Lee,Hawks\n')).toEqual({ headers: ['', '', ''], rows: [['Ann', 'Lee', 'Hawks']] });
  });

  it('reads text pasted from a spreadsheet: tab-separated, unquoted', () => {
    const pasted = 'First Name\tLast Name\tTeam\tDOB\tGender\nAnn\tLee\tHawks\t2012-05-10\tF\n';
    expect(parseDelimited(pasted)).toEqual({
      headers: ['First Name', 'Last Name', 'Team', 'DOB', 'Gender'],
      rows: [['Ann', 'Lee', 'Hawks', '2012-05-10', 'F']],
    });
  });
});

describe('files exported by LibreOffice Calc', () => {
  const bytes = (name: string) => readFileSync(new URL(`../../../tests/fixtures/import/${name}`, import.meta.url));
  const read = (name: string) => decodeFileText(bytes(name)).text;

  it('come in the forms the cases below rely on', () => {
    const bom = Buffer.from([0xef, 0xbb, 0xbf]);
    expect(bytes('athletes.csv').subarray(0, 3).equals(bom)).toBe(false);
    expect(bytes('athletes-bom.csv').subarray(0, 3).equals(bom)).toBe(true);
    expect(bytes('athletes-crlf.csv').toString('utf8')).toMatch(/^[^\n]*\r\n/);
    expect(bytes('athletes.tsv').toString('utf8')).toContain('"Smith, Jr."\t');
  });

  const headers = ['First Name', 'Surname', 'Date of Birth', 'M/F', 'Club Name', 'Bib #'];
  const rows = [
    ['Thandiwe', 'Mokoena', '2012-05-10', 'Female', 'Hillcrest Harriers', '101'],
    ['John', 'Smith, Jr.', '2011-11-02', 'male', 'Hillcrest Harriers', '102'],
    ['Thabo TJ', 'Dlamini', '2013-01-20', 'M', 'Riverside AC', '103'],
    ['Zoë', 'Ngcobo', '', 'x', 'riverside ac', ''],
    ['Pieter', 'van der Merwe', '2010-03-15', 'M', 'Hillcrest Harriers', '105'],
  ];

  it.each(['athletes.csv', 'athletes.tsv', 'athletes-bom.csv', 'athletes-crlf.csv', 'athletes-utf16.txt'])('reads %s', (name) => {
    expect(parseDelimited(read(name))).toEqual({ headers, rows });
    expect(decodeFileText(bytes(name)).unreadable).toBe(0);
  });

  it('reads a Windows-1252 file with its one non-UTF-8 letter counted as unreadable', () => {
    const { text, unreadable } = decodeFileText(bytes('athletes-1252.csv'));
    expect(unreadable).toBe(1);
    expect(parseDelimited(text).rows.map((row) => row[0])).toEqual(['Thandiwe', 'John', 'Thabo TJ', 'Zo\uFFFD', 'Pieter']);
  });

  it.each(['awkward.csv', 'awkward.tsv'])('reads multi-line cells, quotes, scripts and emoji of %s in their columns', (name) => {
    expect(parseDelimited(read(name))).toEqual({
      headers: ['First Name', 'Last Name', 'Team', 'Bib'],
      rows: [
        ['BadQuote', 'Lee', 'Riverside AC', '201'],
        ['Mary Jane', "O'Brien", 'Hillcrest Harriers', '202'],
        ['Małgorzata', 'Παπαδόπουλος', 'Abcde🦁 Lions', '203'],
        ['Анна', 'Иванова', 'Abcde🦁 Lions', '204'],
        ['Zoë', 'Long', 'Riverside AC', '100000000000000000000'],
      ],
    });
  });
});
