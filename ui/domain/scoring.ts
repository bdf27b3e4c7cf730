import type { Medal, MedalBand, ResultsSettings } from '../database/results-settings';
import type { FinishListRow } from '../database/types';

/** The columns of a race's finish rows that scoring reads; athlete and team fields are null for an empty place. */
export type FinishRow = Pick<
  FinishListRow,
  | 'place'
  | 'athlete_id'
  | 'bib_number'
  | 'first_name'
  | 'last_name'
  | 'gender'
  | 'age_category'
  | 'team_code'
  | 'team_name'
  | 'finish_time'
  | 'dnf'
  | 'dns'
  | 'dsq'
>;

export type StatusFlag = 'DNF' | 'DNS' | 'DSQ';

export type ClassifiedFinishes<R extends FinishRow = FinishRow> = {
  finishers: R[];
  dnf: R[];
  dns: R[];
  dsq: R[];
};

export type ScoredFinish<R extends FinishRow = FinishRow> = R & { pt: number };

export type TeamStanding<R extends FinishRow = FinishRow> = {
  code: string;
  name: string;
  athletes: ScoredFinish<R>[];
  scorers: ScoredFinish<R>[];
  nonScorers: ScoredFinish<R>[];
  total: number;
  scoringPlaces: number[];
  nonScoringPlaces: number[];
  incomplete: boolean;
};

export type TeamGroup<R extends FinishRow = FinishRow> = {
  code: string;
  name: string;
  athletes: R[];
  scorerCount: number;
};

export const MEDAL_SYMBOLS: Record<Medal, string> = { gold: '🥇', silver: '🥈', bronze: '🥉' };

// Finishers without a team and places without an athlete are scored together under this code.
const UNKNOWN_TEAM = 'UNK';

/** The medal of the first band that holds the place; none for a missing place or place 0. */
export function medalFor(place: number | null | undefined, medalBands: readonly MedalBand[]): Medal | null {
  if (!place) return null;
  return medalBands.find((band) => band.from <= place && place <= band.to)?.medal ?? null;
}

/** The first of DNF, DNS, DSQ that is set on the row. */
export function statusFlag(row: Pick<FinishRow, 'dnf' | 'dns' | 'dsq'>): StatusFlag | null {
  if (row.dnf) return 'DNF';
  if (row.dns) return 'DNS';
  if (row.dsq) return 'DSQ';
  return null;
}

/** Splits a race's rows (in place order) into finishers and the three status lists. */
export function classifyFinishes<R extends FinishRow>(rows: readonly R[]): ClassifiedFinishes<R> {
  return {
    finishers: rows.filter((row) => !row.dnf && !row.dns && !row.dsq),
    dnf: rows.filter((row) => row.dnf),
    dns: rows.filter((row) => row.dns),
    dsq: rows.filter((row) => row.dsq),
  };
}

const byPlace = (a: FinishRow, b: FinishRow): number => a.place - b.place;

/** Groups rows by team code in order of first appearance, each group named after its first row. */
function groupByTeam<R extends FinishRow>(rows: readonly R[]): { code: string; name: string; athletes: R[] }[] {
  const groups = new Map<string, { code: string; name: string; athletes: R[] }>();
  for (const row of rows) {
    const code = row.team_code || UNKNOWN_TEAM;
    let group = groups.get(code);
    if (!group) {
      group = { code, name: row.team_name || code, athletes: [] };
      groups.set(code, group);
    }
    group.athletes.push(row);
  }
  return [...groups.values()];
}

/**
 * Team standings: complete teams before incomplete ones, each part by total (ascending for "low",
 * descending for "high"); equal totals keep the order in which the teams first finished.
 */
export function computeTeamStandings<R extends FinishRow>(
  finishers: readonly R[],
  settings: Pick<ResultsSettings, 'pointsSystem' | 'teamScorers'>,
): TeamStanding<R>[] {
  const ordered = [...finishers].sort(byPlace);
  const n = ordered.length;
  const high = settings.pointsSystem === 'high';
  const points = (place: number): number => (high ? n - place + 1 : place);

  const standings = groupByTeam(ordered).map(({ code, name, athletes }) => {
    const scored = athletes.map((row) => ({ ...row, pt: points(row.place) }));
    const scorers = scored.slice(0, settings.teamScorers);
    const nonScorers = scored.slice(settings.teamScorers);
    return {
      code,
      name,
      athletes: scored,
      scorers,
      nonScorers,
      total: scorers.reduce((sum, row) => sum + row.pt, 0),
      scoringPlaces: scorers.map((row) => row.place),
      nonScoringPlaces: nonScorers.map((row) => row.place),
      incomplete: scorers.length < settings.teamScorers,
    };
  });

  return standings.sort((a, b) => Number(a.incomplete) - Number(b.incomplete) || (high ? b.total - a.total : a.total - b.total));
}

/** Each team's finishers in place order, teams alphabetical by code. */
export function groupResultsByTeam<R extends FinishRow>(finishers: readonly R[], teamScorers: number): TeamGroup<R>[] {
  return groupByTeam([...finishers].sort(byPlace))
    .map((group) => ({ ...group, scorerCount: Math.min(group.athletes.length, teamScorers) }))
    .sort((a, b) => a.code.localeCompare(b.code));
}
