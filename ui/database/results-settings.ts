import { getSetting, meetingSettingKey, SETTING_KEYS, setSetting } from './settings';

export type PointsSystem = 'low' | 'high';
export type Medal = 'gold' | 'silver' | 'bronze';

export interface MedalBand {
  from: number;
  to: number;
  medal: Medal;
}

export interface ResultsSettings {
  pointsSystem: PointsSystem;
  teamScorers: number;
  medalBands: MedalBand[];
}

const DEFAULT_POINTS_SYSTEM: PointsSystem = 'low';
const DEFAULT_TEAM_SCORERS = 5;

const DEFAULT_MEDAL_BANDS: readonly Readonly<MedalBand>[] = Object.freeze([
  Object.freeze({ from: 1, to: 1, medal: 'gold' as const }),
  Object.freeze({ from: 2, to: 2, medal: 'silver' as const }),
  Object.freeze({ from: 3, to: 3, medal: 'bronze' as const }),
]);

const defaultMedalBands = (): MedalBand[] => DEFAULT_MEDAL_BANDS.map((band) => ({ ...band }));

/** The settings of a meeting that has stored none, as a fresh record the caller may edit. */
export function defaultResultsSettings(): ResultsSettings {
  return { pointsSystem: DEFAULT_POINTS_SYSTEM, teamScorers: DEFAULT_TEAM_SCORERS, medalBands: defaultMedalBands() };
}

/**
 * A stored count as a whole number: a number cut to its integer part, a text read from its
 * leading digits. Anything without a count of at least one in it (an emptied field saved as
 * null, a 0 or -1 saved before the form refused them) counts as the default, so scoring always
 * has a count to work with.
 */
export function readTeamScorers(stored: unknown): number {
  const count = typeof stored === 'number' ? Math.trunc(stored) : typeof stored === 'string' ? Number.parseInt(stored, 10) : NaN;
  return Number.isFinite(count) && count >= 1 ? count : DEFAULT_TEAM_SCORERS;
}

/**
 * The bands are stored as the JSON text of the list, itself stored as a JSON string. Stored
 * files rely on that form.
 */
export function encodeMedalBands(bands: readonly MedalBand[]): string {
  return JSON.stringify(bands);
}

/** A non-empty text is decoded (a fault there is the JSON reader's error); anything else gives the defaults. */
export function decodeMedalBands(stored: unknown): MedalBand[] {
  if (typeof stored === 'string' && stored !== '') return JSON.parse(stored) as MedalBand[];
  return defaultMedalBands();
}

export async function getMeetingResultsSettings(meetingId: number): Promise<ResultsSettings> {
  const pointsSystem = await getSetting<PointsSystem>(meetingSettingKey(meetingId, SETTING_KEYS.POINTS_SYSTEM), DEFAULT_POINTS_SYSTEM);
  const teamScorers = await getSetting(meetingSettingKey(meetingId, SETTING_KEYS.TEAM_SCORERS), DEFAULT_TEAM_SCORERS);
  const medalBands = await getSetting(meetingSettingKey(meetingId, SETTING_KEYS.MEDAL_BANDS), null);
  return {
    pointsSystem: pointsSystem as PointsSystem,
    teamScorers: readTeamScorers(teamScorers),
    medalBands: decodeMedalBands(medalBands),
  };
}

export async function saveMeetingResultsSettings(meetingId: number, settings: ResultsSettings): Promise<void> {
  await setSetting(meetingSettingKey(meetingId, SETTING_KEYS.POINTS_SYSTEM), settings.pointsSystem);
  await setSetting(meetingSettingKey(meetingId, SETTING_KEYS.TEAM_SCORERS), settings.teamScorers);
  await setSetting(meetingSettingKey(meetingId, SETTING_KEYS.MEDAL_BANDS), encodeMedalBands(settings.medalBands));
}
