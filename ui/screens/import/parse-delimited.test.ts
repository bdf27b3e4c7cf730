import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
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
    expect(parseDelimited(text)).toEqual({ headers: ['First', 'Last'], rows: [['Ann', 'Lee'], ['Bo', 'Ng']] });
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

  it('reads text pasted from a spreadsheet: tab-separated, unquoted', () => {
    const pasted = 'First Name\tLast Name\tTeam\tDOB\tGender\nAnn\tLee\tHawks\t2012-05-10\tF\n';
    expect(parseDelimited(pasted)).toEqual({
      headers: ['First Name', 'Last Name', 'Team', 'DOB', 'Gender'],
      rows: [['Ann', 'Lee', 'Hawks', '2012-05-10', 'F']],
    });
  });
});

describe('files exported by LibreOffice Calc', () => {
  // Decoded as the file bridge decodes them: UTF-8 by the WHATWG rules, a leading BOM dropped.
  const bytes = (name: string) => readFileSync(new URL(`../../../tests/fixtures/import/${name}`, import.meta.url));
  const read = (name: string) => new TextDecoder('utf-8').decode(bytes(name));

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

  it.each(['athletes.csv', 'athletes.tsv', 'athletes-bom.csv', 'athletes-crlf.csv'])('reads %s', (name) => {
    expect(parseDelimited(read(name))).toEqual({ headers, rows });
  });
});
