import type { RaceResults } from '../../documents/result-document';
import { classifyFinishes, computeTeamStandings, groupResultsByTeam, type FinishRow } from './scoring';

/**
 * Everything the results screen shows and prints, derived from what it loaded, so the tabs, the
 * documents and the text export agree on finishers, scorers, totals and order.
 */
export function deriveRaceResults<R extends FinishRow>(
  meeting: RaceResults['meeting'],
  race: RaceResults['race'],
  rows: readonly R[],
  settings: RaceResults['settings'],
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
