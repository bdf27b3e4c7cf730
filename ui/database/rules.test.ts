import { describe, expect, it } from 'vitest';
import { AGE_CATEGORIES, calcAgeCategory, findMatchingRace, GENDERS } from './rules';

describe('calcAgeCategory', () => {
  it.each([
    // The day before and the day of each birthday that crosses a bound.
    ['2015-06-15', '2024-06-14', 'U9'],
    ['2015-06-15', '2024-06-15', 'U11'],
    ['2014-01-10', '2024-01-10', 'U11'],
    ['2013-01-10', '2024-01-10', 'U13'],
    ['2011-01-10', '2024-01-09', 'U13'],
    ['2011-01-10', '2024-01-10', 'U15'],
    ['2009-01-10', '2024-01-10', 'U17'],
    ['2008-01-10', '2024-01-10', 'U17'],
    ['2007-01-10', '2024-01-10', 'U20'],
    ['2005-01-01', '2024-12-31', 'U20'],
    ['2005-01-01', '2025-01-01', 'Senior'],
    ['1990-03-10', '2025-03-09', 'Senior'],
    ['1990-03-10', '2025-03-10', 'Masters'],
    ['1940-05-05', '2025-05-05', 'Masters'],
  ])('born %s, on %s: %s', (dob, on, category) => {
    expect(calcAgeCategory(dob, on)).toBe(category);
  });

  it.each([
    ['2023-02-28', 'U11'],
    ['2023-03-01', 'U13'],
    ['2025-02-28', 'U13'],
    ['2025-03-01', 'U15'],
    ['2032-02-28', 'U20'],
    ['2032-02-29', 'Senior'],
  ])('born 2012-02-29, on %s: %s', (on, category) => {
    expect(calcAgeCategory('2012-02-29', on)).toBe(category);
  });

  it('puts a birth date after the reference date into the youngest category', () => {
    expect(calcAgeCategory('2030-01-01', '2024-06-01')).toBe('U9');
  });

  it.each([[''], [null], [undefined]])('answers null for an empty date of birth (%s)', (dob) => {
    expect(calcAgeCategory(dob, '2024-06-01')).toBeNull();
  });

  it.each([
    ['12/03/2010', '2024-03-12', 'U15'],
    ['12.03.2010', '2024-03-11', 'U15'],
    ['2010/03/12', '2024-03-11', 'U15'],
    [' 2010-03-12 ', '2024-03-11', 'U15'],
    ['2010-03-12T00:00:00', '2024-03-12', 'U15'],
    ['2010-03-12', '11/03/2024', 'U15'],
  ])('reads %s against %s', (dob, on, category) => {
    expect(calcAgeCategory(dob, on)).toBe(category);
  });

  it.each([
    ['not a date', '2024-01-01'],
    ['2010-13-01', '2024-01-01'],
    ['2011-02-29', '2024-01-01'],
    ['2010-01-01', ''],
    ['2010-01-01', null],
    ['2010-01-01', 'soon'],
  ])('answers null when a date cannot be read (%s, %s)', (dob, on) => {
    expect(calcAgeCategory(dob, on)).toBeNull();
  });

  it('only ever answers one of the categories', () => {
    for (let year = 1930; year <= 2030; year += 1) {
      expect(AGE_CATEGORIES).toContain(calcAgeCategory(`${year}-07-01`, '2025-06-30'));
    }
  });
});

describe('GENDERS', () => {
  it('offers the three stored values with their labels', () => {
    expect(GENDERS.map((g) => [g.value, g.label])).toEqual([
      ['M', 'Male'],
      ['F', 'Female'],
      ['X', 'Other'],
    ]);
  });
});

describe('findMatchingRace', () => {
  const girlsU13U15 = { id: 1, gender_filter: 'F', age_filter: 'U13, U15' };
  const openU17 = { id: 2, gender_filter: null, age_filter: 'U17' };
  const races = [girlsU13U15, openU17];

  it.each([
    ['a U15 girl matches the girls race alone', { gender: 'F', age_category: 'U15' }, girlsU13U15],
    ['a U13 girl matches the girls race alone', { gender: 'F', age_category: 'U13' }, girlsU13U15],
    ['a U17 boy matches the open race', { gender: 'M', age_category: 'U17' }, openU17],
    ['a U17 athlete without gender matches the open race', { gender: null, age_category: 'U17' }, openU17],
  ])('%s', (_, athlete, race) => {
    expect(findMatchingRace(athlete, races)).toEqual({ race, ambiguous: false });
  });

  it.each([
    ['a U15 boy', { gender: 'M', age_category: 'U15' }],
    ['a girl whose category is stored in lower case', { gender: 'F', age_category: 'u15' }],
    ['a girl whose category carries a blank', { gender: 'F', age_category: ' U15' }],
    ['a girl without category', { gender: 'F', age_category: null }],
    ['a U15 athlete without gender', { gender: null, age_category: 'U15' }],
  ])('%s matches none', (_, athlete) => {
    expect(findMatchingRace(athlete, races)).toBeNull();
  });

  it('treats a lower-case gender filter as a different gender', () => {
    expect(findMatchingRace({ gender: 'F', age_category: 'U9' }, [{ gender_filter: 'f', age_filter: '' }])).toBeNull();
  });

  it('trims every piece of the age filter, also around empty pieces', () => {
    const race = { gender_filter: '', age_filter: ' U9 ,, U11 ,' };
    expect(findMatchingRace({ gender: 'M', age_category: 'U11' }, [race])).toEqual({ race, ambiguous: false });
  });

  it('calls two races without filters ambiguous, whatever their order', () => {
    const open = [
      { id: 1, gender_filter: null, age_filter: null },
      { id: 2, gender_filter: '', age_filter: '' },
    ];
    expect(findMatchingRace({ gender: 'X', age_category: null }, open)).toEqual({ race: null, ambiguous: true });
    expect(findMatchingRace({ gender: 'X', age_category: null }, [...open].reverse())).toEqual({
      race: null,
      ambiguous: true,
    });
  });

  it('answers null without races', () => {
    expect(findMatchingRace({ gender: 'M', age_category: 'U9' }, [])).toBeNull();
  });
});
