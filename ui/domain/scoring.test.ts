import { describe, expect, it } from 'vitest';
import { classifyFinishes, computeTeamStandings, groupResultsByTeam, medalFor, statusFlag, type FinishRow } from './scoring';
import type { MedalBand } from '../database/results-settings';

const DEFAULT_BANDS: MedalBand[] = [
  { from: 1, to: 1, medal: 'gold' },
  { from: 2, to: 2, medal: 'silver' },
  { from: 3, to: 3, medal: 'bronze' },
];

function row(place: number, team: string | null, extra: Partial<FinishRow> = {}): FinishRow {
  return {
    place,
    athlete_id: place,
    bib_number: place,
    first_name: `First${place}`,
    last_name: `Last${place}`,
    gender: 'F',
    age_category: 'U13',
    team_code: team,
    team_name: team ? `Team ${team}` : null,
    finish_time: null,
    dnf: 0,
    dns: 0,
    dsq: 0,
    ...extra,
  };
}

// Places 1–6: A at 1, 4, 6; B at 2, 3; C at 5.
const sixPlaces = [row(1, 'A'), row(2, 'B'), row(3, 'B'), row(4, 'A'), row(5, 'C'), row(6, 'A')];

const summary = (standings: ReturnType<typeof computeTeamStandings>) =>
  standings.map((s) => ({ code: s.code, total: s.total, incomplete: s.incomplete, places: s.scoringPlaces, rest: s.nonScoringPlaces }));

describe('medalFor', () => {
  it.each([
    [1, DEFAULT_BANDS, 'gold'],
    [2, DEFAULT_BANDS, 'silver'],
    [3, DEFAULT_BANDS, 'bronze'],
    [4, DEFAULT_BANDS, null],
    [0, [{ from: 0, to: 3, medal: 'gold' }], null],
    [null, DEFAULT_BANDS, null],
    [undefined, DEFAULT_BANDS, null],
    [2, [{ from: 1, to: 3, medal: 'gold' }], 'gold'],
    [3, [{ from: 1, to: 3, medal: 'gold' }], 'gold'],
    [
      2,
      [
        { from: 2, to: 5, medal: 'bronze' },
        { from: 1, to: 2, medal: 'silver' },
      ],
      'bronze',
    ],
    [1, [], null],
  ] as const)('place %s gives %s', (place, bands, medal) => {
    expect(medalFor(place, bands as MedalBand[])).toBe(medal);
  });
});

describe('classifyFinishes and statusFlag', () => {
  it('keeps place order and puts a row in every list whose flag it carries', () => {
    const rows = [row(1, 'A'), row(2, 'A', { dnf: 1 }), row(3, null, { athlete_id: null }), row(4, 'B', { dns: 1, dsq: 1 }), row(5, 'B', { dsq: 1 })];
    const lists = classifyFinishes(rows);
    expect(lists.finishers.map((r) => r.place)).toEqual([1, 3]);
    expect(lists.dnf.map((r) => r.place)).toEqual([2]);
    expect(lists.dns.map((r) => r.place)).toEqual([4]);
    expect(lists.dsq.map((r) => r.place)).toEqual([4, 5]);
    expect(rows.map(statusFlag)).toEqual([null, 'DNF', null, 'DNS', 'DSQ']);
  });
});

describe('computeTeamStandings', () => {
  it.each([
    {
      name: 'low points, tie kept in order of first finish',
      settings: { pointsSystem: 'low', teamScorers: 2 },
      expected: [
        { code: 'A', total: 5, incomplete: false, places: [1, 4], rest: [6] },
        { code: 'B', total: 5, incomplete: false, places: [2, 3], rest: [] },
        { code: 'C', total: 5, incomplete: true, places: [5], rest: [] },
      ],
    },
    {
      name: 'high points: N − place + 1, highest first',
      settings: { pointsSystem: 'high', teamScorers: 2 },
      expected: [
        { code: 'A', total: 9, incomplete: false, places: [1, 4], rest: [6] },
        { code: 'B', total: 9, incomplete: false, places: [2, 3], rest: [] },
        { code: 'C', total: 2, incomplete: true, places: [5], rest: [] },
      ],
    },
    {
      name: 'incomplete teams after complete ones despite a better total',
      settings: { pointsSystem: 'low', teamScorers: 3 },
      expected: [
        { code: 'A', total: 11, incomplete: false, places: [1, 4, 6], rest: [] },
        { code: 'B', total: 5, incomplete: true, places: [2, 3], rest: [] },
        { code: 'C', total: 5, incomplete: true, places: [5], rest: [] },
      ],
    },
    {
      name: 'incomplete teams ranked among themselves by total',
      settings: { pointsSystem: 'low', teamScorers: 4 },
      expected: [
        { code: 'B', total: 5, incomplete: true, places: [2, 3], rest: [] },
        { code: 'C', total: 5, incomplete: true, places: [5], rest: [] },
        { code: 'A', total: 11, incomplete: true, places: [1, 4, 6], rest: [] },
      ],
    },
  ] as const)('$name', ({ settings, expected }) => {
    expect(summary(computeTeamStandings(sixPlaces, settings))).toEqual(expected);
  });

  it('orders complete teams by total and breaks ties by first finisher, not by input order of groups', () => {
    // X: 2 + 3 = 5; Y: 1 + 6 = 7; Z: 4 + 5 = 9 under low; reversed under high.
    const rows = [row(1, 'Y'), row(2, 'X'), row(3, 'X'), row(4, 'Z'), row(5, 'Z'), row(6, 'Y')];
    expect(computeTeamStandings(rows, { pointsSystem: 'low', teamScorers: 2 }).map((s) => s.code)).toEqual(['X', 'Y', 'Z']);
    expect(computeTeamStandings(rows, { pointsSystem: 'high', teamScorers: 2 }).map((s) => [s.code, s.total])).toEqual([
      ['X', 9],
      ['Y', 7],
      ['Z', 5],
    ]);
  });

  it('gives each athlete its points and counts only finishers in N, without renumbering places', () => {
    const rows = [row(1, 'A'), row(2, 'B'), row(3, 'A', { dnf: 1 }), row(4, 'B'), row(5, 'A'), row(6, 'B')];
    const { finishers } = classifyFinishes(rows);
    const standings = computeTeamStandings(finishers, { pointsSystem: 'high', teamScorers: 5 });
    const points = Object.fromEntries(standings.flatMap((s) => s.athletes.map((a) => [a.place, a.pt])));
    expect(points).toEqual({ 1: 5, 2: 4, 4: 2, 5: 1, 6: 0 });
  });

  it('scores finishers without a team, empty places and a team coded UNK together as UNK', () => {
    const rows = [
      row(1, null),
      row(2, 'A'),
      row(3, null, { athlete_id: null, bib_number: null, first_name: null, last_name: null }),
      row(4, 'UNK', { team_name: 'Unknown Harriers' }),
      row(5, '', { team_name: '' }),
    ];
    const standings = computeTeamStandings(rows, { pointsSystem: 'low', teamScorers: 3 });
    const unk = standings.find((s) => s.code === 'UNK');
    expect(unk).toMatchObject({ name: 'UNK', scoringPlaces: [1, 3, 4], nonScoringPlaces: [5], total: 8, incomplete: false });
    expect(standings.map((s) => s.code)).toEqual(['UNK', 'A']);
  });

  it('names a group after its first finisher, falling back to the code', () => {
    const rows = [row(1, 'A', { team_name: null }), row(2, 'A', { team_name: 'Later Name' })];
    expect(computeTeamStandings(rows, { pointsSystem: 'low', teamScorers: 1 })[0].name).toBe('A');
  });

  it('sorts the athletes of a team by place even when rows arrive out of order', () => {
    const rows = [row(4, 'A'), row(1, 'A'), row(2, 'A')];
    const [a] = computeTeamStandings(rows, { pointsSystem: 'low', teamScorers: 2 });
    expect(a.scoringPlaces).toEqual([1, 2]);
    expect(a.nonScoringPlaces).toEqual([4]);
  });

  it('answers no standings for no finishers', () => {
    expect(computeTeamStandings([], { pointsSystem: 'low', teamScorers: 5 })).toEqual([]);
  });
});

describe('groupResultsByTeam', () => {
  it('orders groups by code case-insensitively and caps the scorer count', () => {
    const rows = [row(1, 'b2'), row(2, 'A1'), row(3, 'B1'), row(4, null), row(5, 'A1'), row(6, 'A1')];
    const groups = groupResultsByTeam(rows, 2);
    expect(groups.map((g) => [g.code, g.athletes.map((a) => a.place), g.scorerCount])).toEqual([
      ['A1', [2, 5, 6], 2],
      ['B1', [3], 1],
      ['b2', [1], 1],
      ['UNK', [4], 1],
    ]);
    expect(groups[0].name).toBe('Team A1');
  });
});
