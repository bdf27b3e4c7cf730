import type { PrintRace } from './document-rows';

type RaceFilters = Pick<PrintRace, 'gender_filter' | 'age_filter'>;

const PRINT_CENTRE_GENDER: Record<string, string> = { M: 'Men', F: 'Women' };
const PROGRAMME_GENDER: Record<string, string> = { M: 'Male', F: 'Female' };

/** A stored start time as HH:MM (seconds dropped). */
export function formatStartTime(startTime: string | null | undefined): string {
  return startTime ? startTime.slice(0, 5) : '—';
}

/** The print centre's one-line description: "Women · U11/U13 · 2.5km". */
export function describeRaceForPrint(race: RaceFilters & Pick<PrintRace, 'distance_km'>): string {
  const parts: string[] = [];
  const gender = race.gender_filter ? PRINT_CENTRE_GENDER[race.gender_filter] : undefined;
  if (gender) parts.push(gender);
  if (race.age_filter) parts.push(race.age_filter.replaceAll(',', '/'));
  parts.push(`${race.distance_km}km`);
  return parts.join(' · ');
}

/** The programme page's categories column: "Female · U11,U13", or "All categories". */
export function describeRaceCategories(race: RaceFilters): string {
  const parts: string[] = [];
  const gender = race.gender_filter ? PROGRAMME_GENDER[race.gender_filter] : undefined;
  if (gender) parts.push(gender);
  if (race.age_filter) parts.push(race.age_filter);
  return parts.length ? parts.join(' · ') : 'All categories';
}

/** "5 KM", "2.5 KM". */
export function formatDistanceKm(distanceKm: number): string {
  return `${Number(distanceKm)} KM`;
}
