import { describe, expect, it } from 'vitest';
import { formatDateDmy } from './format-date';

describe('formatDateDmy', () => {
  it.each([
    ['2025-03-15', '15/03/2025'],
    ['2025-03-15-x', '15/03/2025'],
    ['15/03/2025', '15/03/2025'],
    ['March 2025', 'March 2025'],
    ['', ''],
  ])('%j gives %j', (stored, shown) => {
    expect(formatDateDmy(stored)).toBe(shown);
  });

  it('gives the empty text for a missing date', () => {
    expect(formatDateDmy(null)).toBe('');
    expect(formatDateDmy(undefined)).toBe('');
  });
});
