import { describe, expect, it } from 'vitest';
import { paginateLabels } from './label-pages';

type A = { name: string; team: string | null };
const team = (code: string | null, count: number): A[] =>
  Array.from({ length: count }, (_, i) => ({ name: `${code ?? 'none'}${i + 1}`, team: code }));
const shape = (pages: (A | null)[][]) => pages.map((page) => page.map((cell) => (cell ? (cell.team ?? '-') : '.')).join(''));

describe('paginateLabels', () => {
  it('by team: every team starts a page, padded pages before the next team, last page unpadded', () => {
    const athletes = [...team('A', 3), ...team('B', 4), ...team('C', 12)];
    const pages = paginateLabels(athletes, 'team', 10, (a) => a.team);
    expect(shape(pages)).toEqual(['AAA.......', 'BBBB......', 'CCCCCCCCCC', 'CC']);
    expect(pages.flat().filter(Boolean)).toEqual(athletes);
  });

  it.each([
    ['a team that fills its page exactly adds no empty page', [...team('A', 4), ...team('B', 1)], 4, ['AAAA', 'B']],
    ['athletes without a team form one group', [...team(null, 2), ...team('A', 1), ...team(null, 1)], 4, ['---.', 'A']],
    ['capacity 1', [...team('A', 2), ...team('B', 1)], 1, ['A', 'A', 'B']],
    ['nothing selected gives no page', [], 10, []],
  ])('by team: %s', (_, athletes, capacity, expected) => {
    expect(shape(paginateLabels(athletes, 'team', capacity, (a) => a.team))).toEqual(expected);
  });

  it('by team: a team met again later joins its first group', () => {
    const athletes = [
      { name: 'x1', team: 'X' },
      { name: 'y1', team: 'Y' },
      { name: 'x2', team: 'X' },
    ];
    const pages = paginateLabels(athletes, 'team', 3, (a) => a.team);
    expect(pages.map((page) => page.map((cell) => cell?.name ?? null))).toEqual([['x1', 'x2', null], ['y1']]);
  });

  it('alphabetical: fills pages in order without padding', () => {
    const athletes = [...team('A', 3), ...team('B', 4), ...team('C', 12)];
    expect(shape(paginateLabels(athletes, 'alpha', 10, (a) => a.team))).toEqual(['AAABBBBCCC', 'CCCCCCCCC']);
  });
});
