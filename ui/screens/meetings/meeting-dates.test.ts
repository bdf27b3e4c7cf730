import { describe, expect, it } from 'vitest';
import { defaultMeetingDate, mayArchive, sortByMeetingDate } from './meeting-dates';

// Two hours ahead of UTC, so a local-date rule read from the UTC clock (or the reverse) fails.
process.env.TZ = 'Africa/Johannesburg';

describe('sortByMeetingDate', () => {
  const names = (dates: (string | null)[]) => sortByMeetingDate(dates.map((date, i) => ({ name: `${i}:${date}`, date }))).map((m) => m.name);

  it('reads both date forms, newest first, empty last', () => {
    expect(names(['2024-03-01', '15/04/2024', ''])).toEqual(['1:15/04/2024', '0:2024-03-01', '2:']);
  });

  it('keeps the incoming order of equal dates', () => {
    expect(names(['2024-03-01', '', '01/03/2024', null, '2024-03-01'])).toEqual(['0:2024-03-01', '2:01/03/2024', '4:2024-03-01', '1:', '3:null']);
  });

  it('compares dates, not texts', () => {
    expect(names(['2024-12-01', '02/01/2025', '2024-02-10'])).toEqual(['1:02/01/2025', '0:2024-12-01', '2:2024-02-10']);
  });

  it('puts unreadable dates after every readable one', () => {
    expect(names(['soon', '1999-01-01'])).toEqual(['1:1999-01-01', '0:soon']);
  });

  it('does not change the list it was given', () => {
    const list = [{ date: '2020-01-01' }, { date: '2021-01-01' }];
    sortByMeetingDate(list);
    expect(list.map((m) => m.date)).toEqual(['2020-01-01', '2021-01-01']);
  });
});

describe('mayArchive', () => {
  // 15 March 2025, 00:30 local time: by UTC it may still be the 14th.
  const now = new Date(2025, 2, 15, 0, 30);

  it.each([
    ['2025-03-14', true],
    ['14/03/2025', true],
    ['2024-12-31', true],
    ['2025-03-15', false],
    ['15/03/2025', false],
    ['2025-03-16', false],
    ['', false],
    [null, false],
    ['soon', false],
  ])('%j → %s', (date, expected) => {
    expect(mayArchive(date, now)).toBe(expected);
  });

  it('allows archiving from the next local day on', () => {
    expect(mayArchive('2025-03-15', new Date(2025, 2, 15, 23, 59))).toBe(false);
    expect(mayArchive('2025-03-15', new Date(2025, 2, 16, 0, 0))).toBe(true);
  });
});

describe('defaultMeetingDate', () => {
  it('is the UTC calendar date', () => {
    expect(defaultMeetingDate(new Date(Date.UTC(2025, 0, 31, 23, 59)))).toBe('2025-01-31');
    expect(defaultMeetingDate(new Date(Date.UTC(2025, 1, 1, 0, 0)))).toBe('2025-02-01');
  });
});
