import {
  defaultResultsSettings,
  getMeetingResultsSettings,
  getSetting,
  meetingSettingKey,
  saveMeetingResultsSettings,
  setSetting,
  SETTING_KEYS,
  type ResultsSettings,
} from '../../database';

export interface AllocationSettings {
  autoOnImport: boolean;
  autoOnSave: boolean;
}

export interface MeetingSettings {
  allocation: AllocationSettings;
  results: ResultsSettings;
}

export function defaultMeetingSettings(): MeetingSettings {
  return {
    allocation: { autoOnImport: true, autoOnSave: false },
    results: defaultResultsSettings(),
  };
}

const onImportKey = (meetingId: number) => meetingSettingKey(meetingId, 'auto_on_import');
const onSaveKey = (meetingId: number) => meetingSettingKey(meetingId, 'auto_on_save');

/** A meeting's own allocation flags where it has them, else the global ones; the bands as a copy to edit. */
export async function loadMeetingSettings(meetingId: number): Promise<MeetingSettings> {
  const globalOnImport = await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_IMPORT, true);
  const globalOnSave = await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_SAVE, false);
  const ownOnImport = await getSetting(onImportKey(meetingId), null);
  const ownOnSave = await getSetting(onSaveKey(meetingId), null);
  const results = await getMeetingResultsSettings(meetingId);
  return {
    allocation: {
      autoOnImport: Boolean(ownOnImport ?? globalOnImport),
      autoOnSave: Boolean(ownOnSave ?? globalOnSave),
    },
    results: { ...results, medalBands: results.medalBands.map((band) => ({ ...band })) },
  };
}

/**
 * A count below one would rank a team without finishers first, so the form refuses it. An
 * emptied field is saved as none and read back as the default.
 */
export function teamScorersProblem(count: number | null | undefined): string | null {
  if (count === null || count === undefined) return null;
  return Number.isInteger(count) && count >= 1 ? null : 'Team scorers must be a whole number of 1 or more';
}

/** Both flags are written every time, so the meeting keeps its own values whatever the global ones become. */
export async function saveMeetingSettings(meetingId: number, settings: MeetingSettings): Promise<void> {
  const problem = teamScorersProblem(settings.results.teamScorers);
  if (problem) throw new Error(problem);
  await setSetting(onImportKey(meetingId), settings.allocation.autoOnImport);
  await setSetting(onSaveKey(meetingId), settings.allocation.autoOnSave);
  await saveMeetingResultsSettings(meetingId, settings.results);
}
