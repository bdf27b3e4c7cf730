import { describe, expect, it } from 'vitest';
import { autoMapColumns, COLUMN_ALIASES, emptyMapping, IMPORT_FIELDS } from './column-mapping';

describe('autoMapColumns', () => {
  it.each([
    [
      'common spreadsheet headers',
      ['First Name', 'Last Name', 'DOB', 'Gender', 'Age Category', 'Bib Number', 'Team'],
      { first_name: 0, last_name: 1, dob: 2, gender: 3, age_category: 4, bib_number: 5, team: 6 },
    ],
    ['other words for the same fields', ['Forename', 'Surname', 'Sex', 'Born', 'Club'], { first_name: 0, last_name: 1, gender: 2, dob: 3, team: 4 }],
    ['punctuation and capitals', ['FIRST NAME', 'M/F', 'Bib #', 'Club Name'], { first_name: 0, gender: 1, bib_number: 2, team: 3 }],
    ['a Name column alone is the first name', ['Name', 'Club'], { first_name: 0, team: 1 }],
    ['the leftmost of two matching columns wins', ['Club', 'School', 'first', 'fname'], { team: 0, first_name: 2 }],
    ['unknown headers stay unmapped', ['Shoe size', 'Notes', ''], {}],
  ])('%s', (_case, headers, mapped) => {
    expect(autoMapColumns(headers)).toEqual({ ...emptyMapping(), ...mapped });
  });

  it('never gives one alias to two fields', () => {
    const all = IMPORT_FIELDS.flatMap(({ key }) => COLUMN_ALIASES[key]);
    expect(new Set(all).size).toBe(all.length);
  });
});
