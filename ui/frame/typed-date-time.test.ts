import { describe, expect, it } from 'vitest';
import { caretAfterShaping, readTyped, shapeTyped, type DateTimeKind } from './typed-date-time';

describe('shapeTyped', () => {
  const cases: [DateTimeKind, string, boolean, string][] = [
    ['time', '', true, ''],
    ['time', '0', true, '0'],
    ['time', '09', true, '09:'],
    ['time', '0930', true, '09:30'],
    ['time', '09:30', true, '09:30'],
    ['time', '093045', true, '09:30'],
    // An hour that cannot take a second digit, or a separator after one digit, moves on at once.
    ['time', '9', true, '09:'],
    ['time', '9:3', true, '09:3'],
    ['time', '2', true, '2'],
    ['time', '7', true, '07:'],
    ['time', '1:5', true, '01:5'],
    ['time', '1:5:', true, '01:05'],
    ['time', '12:7', true, '12:7'],
    ['time', '0960', true, '09:60'],
    ['time', 'ab1x2', true, '12:'],
    // A deletion leaves the separator out, so that Backspace can get past it.
    ['time', '09', false, '09'],
    ['time', '09:', false, '09:'],
    ['time', '09:3', false, '09:3'],
    ['date', '2025', true, '2025-'],
    ['date', '20250614', true, '2025-06-14'],
    ['date', '2025-06-14', true, '2025-06-14'],
    ['date', '2025/06/14', true, '2025-06-14'],
    ['date', '2025-6-4', true, '2025-06-4'],
    ['date', '2025-6-04', true, '2025-06-04'],
    ['date', '202564', true, '2025-06-4'],
    ['date', '20250645', true, '2025-06-45'],
    ['date', '2025-1', true, '2025-1'],
    ['date', '2025-12', true, '2025-12-'],
    ['date', '2025', false, '2025'],
    ['date', '2025-06-141', true, '2025-06-14'],
    ['date', '02/31/275760', true, '02/31/275760'],
    ['date', '-06', true, '-06'],
    ['time', ':30', true, ':30'],
    ['time', '09.30', true, '09:30'],
  ];
  it.each(cases)('%s %j (inserting %s) shows %j', (kind, typed, inserting, shown) => {
    expect(shapeTyped(kind, typed, inserting)).toBe(shown);
  });
});

describe('caretAfterShaping', () => {
  it.each([
    ['0930', 4, '09:30', 5],
    ['09', 2, '09:', 3],
    ['9', 1, '09:', 3],
    ['09:30', 1, '09:30', 1],
    ['09:0', 3, '09:0', 3],
    ['2025-0614', 9, '2025-06-14', 10],
    ['2025-0614', 4, '2025-06-14', 5],
    ['', 0, '', 0],
  ])('typed %j with the caret at %i: %j with it at %i', (typed, caret, shaped, expected) => {
    expect(caretAfterShaping(typed, caret, shaped)).toBe(expected);
  });
});

describe('readTyped', () => {
  const cases: [DateTimeKind, string, string | null][] = [
    ['time', '', ''],
    ['time', '00:00', '00:00'],
    ['time', '23:59', '23:59'],
    ['time', '24:00', null],
    ['time', '12:60', null],
    ['time', '09:3', null],
    ['time', '09:', null],
    ['date', '', ''],
    ['date', '2025-06-14', '2025-06-14'],
    ['date', '2024-02-29', '2024-02-29'],
    ['date', '2025-02-29', null],
    ['date', '2025-02-31', null],
    ['date', '1900-02-29', null],
    ['date', '2000-02-29', '2000-02-29'],
    ['date', '1000-01-01', '1000-01-01'],
    ['date', '0231-02-07', null],
    ['date', '2025-13-01', null],
    ['date', '2025-00-10', null],
    ['date', '2025-04-31', null],
    ['date', '2025-06', null],
    ['date', '14/06/2025', null],
    ['date', '02/31/275760', null],
  ];
  it.each(cases)('%s %j reads as %j', (kind, text, value) => {
    expect(readTyped(kind, text)).toBe(value);
  });
});
