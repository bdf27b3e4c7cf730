import type { Gender } from './types';

export const AGE_CATEGORIES = ['U9', 'U11', 'U13', 'U15', 'U17', 'U20', 'Senior', 'Masters'] as const;

export const GENDERS: readonly { value: Gender; label: string }[] = [
  { value: 'M', label: 'Male' },
  { value: 'F', label: 'Female' },
  { value: 'X', label: 'Other' },
];

export type AgeCategory = (typeof AGE_CATEGORIES)[number];

/**
 * The largest bib: nine digits keep automatic numbering exact and still print whole on a label.
 * Larger numbers would be stored as approximate reals, and the next bib would repeat one.
 */
const MAX_BIB = 999_999_999;

export const BIB_OUT_OF_RANGE = 'Bib out of range';

/** A bib is a whole number from 1 to MAX_BIB. */
export function isBibInRange(bib: number): boolean {
  return Number.isInteger(bib) && bib >= 1 && bib <= MAX_BIB;
}

/** Ages below each bound fall into its category; anyone older is Masters. */
const CATEGORY_BOUNDS: readonly [number, AgeCategory][] = [
  [9, 'U9'],
  [11, 'U11'],
  [13, 'U13'],
  [15, 'U15'],
  [17, 'U17'],
  [20, 'U20'],
  [35, 'Senior'],
];

interface CalendarDate {
  year: number;
  month: number;
  day: number;
}

const YEAR_FIRST = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[T ].*)?$/;
const DAY_FIRST = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})$/;

/** Reads YYYY-MM-DD (also with slashes or a time after it) and the day-first DD/MM/YYYY of import files. */
function readDate(text: string): CalendarDate | null {
  const trimmed = text.trim();
  let parts: [string, string, string] | null = null;
  const yearFirst = YEAR_FIRST.exec(trimmed);
  if (yearFirst) parts = [yearFirst[1], yearFirst[2], yearFirst[3]];
  const dayFirst = DAY_FIRST.exec(trimmed);
  if (dayFirst) parts = [dayFirst[3], dayFirst[2], dayFirst[1]];
  if (!parts) return null;
  const [year, month, day] = parts.map(Number);
  const daysInMonth = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth) return null;
  return { year, month, day };
}

/**
 * The category of someone born on `dob` at the meeting date. The new age counts from the
 * birthday itself, and from 1 March for someone born on 29 February in a year without one.
 * Null when the date of birth is empty or either date cannot be read.
 */
export function calcAgeCategory(dob: string | null | undefined, referenceDate: string | null | undefined): AgeCategory | null {
  if (!dob) return null;
  const born = readDate(dob);
  const on = referenceDate ? readDate(referenceDate) : null;
  if (!born || !on) return null;
  let age = on.year - born.year;
  if (on.month < born.month || (on.month === born.month && on.day < born.day)) age -= 1;
  const bound = CATEGORY_BOUNDS.find(([below]) => age < below);
  return bound ? bound[1] : 'Masters';
}

export interface RaceFilters {
  gender_filter?: string | null;
  age_filter?: string | null;
}

export interface AthleteClass {
  gender?: string | null;
  age_category?: string | null;
}

export interface RaceMatch<R> {
  race: R | null;
  ambiguous: boolean;
}

/** Exact, case-sensitive comparison; the athlete's category is taken as stored. */
export function raceAdmits(race: RaceFilters, athlete: AthleteClass): boolean {
  if (race.gender_filter && race.gender_filter !== athlete.gender) return false;
  if (!race.age_filter) return true;
  return race.age_filter.split(',').some((piece) => piece.trim() === athlete.age_category);
}

/** The one race whose filters admit the athlete; null when none does. */
export function findMatchingRace<R extends RaceFilters>(athlete: AthleteClass, races: readonly R[]): RaceMatch<R> | null {
  const admitting = races.filter((race) => raceAdmits(race, athlete));
  if (admitting.length === 0) return null;
  if (admitting.length === 1) return { race: admitting[0], ambiguous: false };
  return { race: null, ambiguous: true };
}
