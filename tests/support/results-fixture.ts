import { defaultResultsSettings, type ResultsSettings } from '../../ui/database/results-settings';
import { deriveRaceResults, type RaceResults } from '../../ui/domain/race-results';
import type { FinishRow } from '../../ui/domain/scoring';

// Shared by the result-document tests: rows and derived lists built the way the results screen builds them.

export function finish(place: number, fields: Partial<FinishRow> = {}): FinishRow {
  return {
    place,
    athlete_id: place,
    bib_number: place,
    first_name: 'Anna',
    last_name: 'Smith',
    gender: 'F',
    age_category: 'U13',
    team_code: 'ABC',
    team_name: 'Alpha Club',
    finish_time: null,
    dnf: 0,
    dns: 0,
    dsq: 0,
    ...fields,
  };
}

export const emptyPlace = (place: number): FinishRow =>
  finish(place, {
    athlete_id: null,
    bib_number: null,
    first_name: null,
    last_name: null,
    gender: null,
    age_category: null,
    team_code: null,
    team_name: null,
  });

export function raceResults(rows: FinishRow[], settings: Partial<ResultsSettings> = {}, raceName = 'U13 Girls'): RaceResults {
  return deriveRaceResults(
    { name: 'Winter League', date: '2025-03-15', venue: 'Green Park' },
    { name: raceName, distance_km: 3, start_time: '09:30' },
    rows,
    { ...defaultResultsSettings(), ...settings },
  );
}
