import type { LabelAthlete, PrintRace } from './document-rows';
import { raceAdmits } from '../database/rules';

const GENDER_WORDS: Record<string, string> = { M: 'Boys', F: 'Girls' };

/** The bib as six digits, "000000" without one; longer bibs are written whole. */
export function bibText(bib: number | null | undefined): string {
  return String(bib ?? 0).padStart(6, '0');
}

/** "Girls · U13 · 3km": gender word, category and the distance of the athlete's first admitting race. */
export function categoryLine(athlete: LabelAthlete, racesInPrintOrder: readonly PrintRace[]): string {
  const race = racesInPrintOrder.find((candidate) => raceAdmits(candidate, athlete));
  return [athlete.gender ? GENDER_WORDS[athlete.gender] : undefined, athlete.age_category, race ? `${race.distance_km}km` : undefined]
    .filter(Boolean)
    .join(' · ');
}

/** The stored date of birth with "/" for "-". */
export function dobText(dob: string | null | undefined): string {
  return dob ? dob.replaceAll('-', '/') : '';
}
