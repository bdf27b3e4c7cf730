import { describe, expect, it } from 'vitest';
import { formatPrintTimestamp } from './print-timestamp';

const enZa = new Intl.DateTimeFormat('en-ZA', {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
});

describe('formatPrintTimestamp', () => {
  it('writes the example time', () => {
    expect(formatPrintTimestamp(new Date(2025, 2, 14, 9, 5, 30))).toBe('2025/03/14, 09:05:30');
  });

  it.each([new Date(2025, 0, 1, 0, 0, 0), new Date(2024, 1, 29, 23, 59, 59), new Date(2025, 11, 31, 12, 0, 7), new Date(999, 5, 6, 7, 8, 9)])(
    'agrees with the en-ZA locale on a 24-hour clock for %s',
    (at) => {
      expect(formatPrintTimestamp(at)).toBe(enZa.format(at));
    },
  );
});
