import { describe, expect, it } from 'vitest';
import { sortRacesForPrint } from './race-print-order';

type R = { id: string; start_time: string | null; sequence_order: number | null };
const race = (id: string, start_time: string | null, sequence_order: number | null): R => ({ id, start_time, sequence_order });
const ids = (races: R[]) => races.map((r) => r.id);

describe('sortRacesForPrint', () => {
  it('orders by start time, then programme number, a race without time last', () => {
    const races = [race('a', '09:30', 3), race('b', null, 1), race('c', '08:15', 4), race('d', '09:30', 2)];
    expect(ids(sortRacesForPrint(races))).toEqual(['c', 'd', 'a', 'b']);
    expect(ids(races)).toEqual(['a', 'b', 'c', 'd']);
  });

  it.each([
    ['missing sequence counts as 9999', [race('x', '10:00', null), race('y', '10:00', 9998), race('z', '10:00', 10000)], ['y', 'x', 'z']],
    ['races equal in both keys keep their order', [race('p', null, null), race('q', null, null), race('r', '', null)], ['p', 'q', 'r']],
    ['an empty start time counts as missing', [race('e', '', 5), race('f', '23:59', 9)], ['f', 'e']],
    ['start times with seconds compare as text', [race('s', '09:30:00', 1), race('t', '09:30', 2)], ['t', 's']],
  ])('%s', (_, races, expected) => {
    expect(ids(sortRacesForPrint(races))).toEqual(expected);
  });
});
