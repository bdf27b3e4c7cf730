import { describe, expect, it } from 'vitest';
import { changedColumns, changedElsewhereText, sameStoredValue } from './row-update';

describe('sameStoredValue', () => {
  it.each([
    [5, 5, true],
    [5, '5', true],
    [5, 5.0, true],
    [2.5, '2.5', true],
    [null, '', true],
    [undefined, null, true],
    ['', undefined, true],
    [0, null, false],
    [0, '', false],
    ['a', 'A', false],
    [5, 6, false],
    [null, 'x', false],
  ])('%j and %j: %s', (a, b, same) => {
    expect(sameStoredValue(a, b)).toBe(same);
    expect(sameStoredValue(b, a)).toBe(same);
  });
});

describe('changedColumns', () => {
  it('names the columns whose value differs from the row, in the order given', () => {
    const columns = {
      name: { value: 'Winter League', label: 'name' },
      venue: { value: 'Oak Park', label: 'venue' },
      notes: { value: '', label: 'notes' },
      logo: { value: 'data:', label: 'logo' },
    };
    expect(changedColumns(columns, { name: 'Winter League', venue: 'Fernhill', notes: null, logo: null })).toEqual(['venue', 'logo']);
  });
});

describe('changedElsewhereText', () => {
  it.each([
    [['venue'], 'Changed at another station since you opened it: venue — open it again'],
    [['name', 'code'], 'Changed at another station since you opened it: name, code — open it again'],
    [[], 'Changed at another station since you opened it — open it again'],
  ])('%j', (labels, text) => {
    expect(changedElsewhereText(labels)).toBe(text);
  });
});
