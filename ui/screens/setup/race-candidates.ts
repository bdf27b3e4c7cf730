import type { RaceListRow } from '../../database';

export interface CandidateFilter {
  gender: string;
  age_category: string;
}

/**
 * The races the athlete form offers first. Unlike the matching used on saving, an athlete
 * without a category is not held back by age filters: the organiser is still choosing it.
 */
export function raceCandidates(form: CandidateFilter, races: readonly RaceListRow[]): RaceListRow[] {
  const admitted = races.filter((race) => {
    if (form.gender && race.gender_filter && race.gender_filter !== form.gender) return false;
    if (form.age_category && race.age_filter) {
      return race.age_filter.split(',').some((piece) => piece.trim() === form.age_category);
    }
    return true;
  });
  return admitted.sort((a, b) => (a.sequence_order ?? 9999) - (b.sequence_order ?? 9999) || compareText(a.start_time ?? '', b.start_time ?? ''));
}

function compareText(a: string, b: string): number {
  if (a === b) return 0;
  return a < b ? -1 : 1;
}

/** The hint under the race list while no race is chosen. */
export type RaceHint = { kind: 'one'; race: RaceListRow } | { kind: 'several'; count: number } | null;

export function raceHint(candidates: readonly RaceListRow[]): RaceHint {
  if (candidates.length === 1) return { kind: 'one', race: candidates[0] };
  if (candidates.length > 1) return { kind: 'several', count: candidates.length };
  return null;
}
