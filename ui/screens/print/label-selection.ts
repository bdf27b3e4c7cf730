import { raceAdmits, type AthleteListRow, type RaceFilters } from '../../database';
import type { LabelSortOrder } from '../../documents/label-pages';

export type LabelOptions = {
  sortOrder: LabelSortOrder;
  teamId: number | null;
  athleteId: number | null;
  raceId: number | null;
};

type SelectableAthlete = Pick<AthleteListRow, 'id' | 'team_id' | 'team_name' | 'first_name' | 'last_name' | 'gender' | 'age_category'>;
type SelectableRace = RaceFilters & { id: number };

// Athletes without a team sort after every team named before it.
const NO_TEAM_NAME = 'zzz';

const byName = (a: SelectableAthlete, b: SelectableAthlete): number =>
  a.last_name.localeCompare(b.last_name) || a.first_name.localeCompare(b.first_name);

const byTeam = (a: SelectableAthlete, b: SelectableAthlete): number =>
  (a.team_name ?? NO_TEAM_NAME).localeCompare(b.team_name ?? NO_TEAM_NAME) || a.last_name.localeCompare(b.last_name);

/**
 * The athletes whose labels print: one late entry alone, or the meeting's athletes narrowed to a
 * team and to those a race's filters admit (entered or not), in label order.
 */
export function selectLabelAthletes<A extends SelectableAthlete>(
  athletes: readonly A[],
  races: readonly SelectableRace[],
  options: LabelOptions,
): A[] {
  if (options.athleteId !== null) return athletes.filter((athlete) => athlete.id === options.athleteId);
  let chosen = [...athletes];
  if (options.teamId !== null) chosen = chosen.filter((athlete) => athlete.team_id === options.teamId);
  const race = options.raceId === null ? undefined : races.find((candidate) => candidate.id === options.raceId);
  if (race) chosen = chosen.filter((athlete) => raceAdmits(race, athlete));
  return chosen.sort(options.sortOrder === 'alpha' ? byName : byTeam);
}
