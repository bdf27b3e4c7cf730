import type { PrintRace } from './document-rows';

const NO_START_TIME = '99:99';
const NO_SEQUENCE = 9999;

/** Races in the order they are run: start time, then programme number; ties keep their order. */
export function sortRacesForPrint<R extends Pick<PrintRace, 'start_time' | 'sequence_order'>>(races: readonly R[]): R[] {
  return [...races].sort(
    (a, b) =>
      (a.start_time || NO_START_TIME).localeCompare(b.start_time || NO_START_TIME) ||
      (a.sequence_order ?? NO_SEQUENCE) - (b.sequence_order ?? NO_SEQUENCE),
  );
}
