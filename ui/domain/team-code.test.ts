import { describe, expect, it } from 'vitest';
import { clipTeamCode, teamCodeFromName } from './team-code';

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
});
