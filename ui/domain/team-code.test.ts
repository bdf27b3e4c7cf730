import { describe, expect, it } from 'vitest';
import { clipTeamCode, freeTeamCode, teamCodeFromName, teamNameKey } from './team-code';

describe('team codes', () => {
  it.each([
    ['Hillcrest Harriers', 'HILLCR'],
    [' ab  c ', 'ABC'],
    ['Abcde🦁 Lions', 'ABCDE🦁'],
    ['🦁🦁🦁🦁🦁🦁🦁', '🦁🦁🦁🦁🦁🦁'],
    ['Ζήτα Όμικρον', 'ΖΉΤΑΌΜ'],
  ])('%j gives the code %j', (name, code) => {
    expect(teamCodeFromName(name)).toBe(code);
  });

  it('cuts a typed code after six characters, never inside one', () => {
    expect(clipTeamCode('ABCDE🦁X')).toBe('ABCDE🦁');
    expect(clipTeamCode('hwk')).toBe('hwk');
  });

  it.each([
    ['its own code when free', "St Mary's Primary, Sligo", [], 'STMARY'],
    ['a number in place of the last character when taken', "St Mary's Primary, Sligo", ['STMARY'], 'STMAR2'],
    ['taken in another case still counts', "St Mary's Primary", ['stmary'], 'STMAR2'],
    ['the lowest number free', 'St Marys', ['STMARY', 'STMAR2', 'STMAR3'], 'STMAR4'],
    ['two digits take two characters', 'Stmary', ['STMARY', ...[2, 3, 4, 5, 6, 7, 8, 9].map((n) => `STMAR${n}`)], 'STMA10'],
    ['a short code keeps its letters', 'Oak', ['OAK'], 'OAK2'],
    ['a name of blanks gets a number', '   ', [], '2'],
  ])('a new team gets %s', (_, name, taken, code) => {
    expect(freeTeamCode(name, new Set(taken))).toBe(code);
  });

  it('takes names that differ only in capitals and blanks for one team', () => {
    expect(teamNameKey('  Riverside   AC ')).toBe(teamNameKey('riverside ac'));
    expect(teamNameKey("St Mary's Primary, Sligo")).not.toBe(teamNameKey("St Mary's Primary, Galway"));
  });
});
