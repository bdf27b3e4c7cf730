import type { MeetingRow, RaceListRow } from '../database/types';
import type { ResultsSettings } from '../database/results-settings';
import {
  classifyFinishes,
  computeTeamStandings,
  groupResultsByTeam,
  type ClassifiedFinishes,
  type FinishRow,
  type TeamGroup,
  type TeamStanding,
} from './scoring';

/** What the results screen has loaded and derived; every output is built from this one record. */
export type RaceResults<R extends FinishRow = FinishRow> = {
  meeting: Pick<MeetingRow, 'name' | 'date' | 'venue'>;
  race: Pick<RaceListRow, 'name' | 'distance_km' | 'start_time'>;
  settings: ResultsSettings;
  classified: ClassifiedFinishes<R>;
  standings: TeamStanding<R>[];
  groups: TeamGroup<R>[];
};

/**
 * Everything the results screen shows and prints, derived from what it loaded, so the tabs, the
 * documents and the text export agree on finishers, scorers, totals and order.
 */
export function deriveRaceResults<R extends FinishRow>(
  meeting: RaceResults['meeting'],
  race: RaceResults['race'],
  rows: readonly R[],
  settings: ResultsSettings,
): RaceResults<R> {
  const classified = classifyFinishes(rows);
  return {
    meeting,
    race,
    settings,
    classified,
    standings: computeTeamStandings(classified.finishers, settings),
    groups: groupResultsByTeam(classified.finishers, settings.teamScorers),
  };
}
