import type { MedalBand } from '../../database';

/** A band of ten bronze places after the last band; 1 to 10 when there is none or its end is empty. */
export function nextMedalBand(bands: readonly MedalBand[]): MedalBand {
  const lastTo = Number(bands.at(-1)?.to) || 0;
  return { from: lastTo + 1, to: lastTo + 10, medal: 'bronze' };
}
