export { databaseInUse, fileErrorOf, fileProblemFound, getDb } from './db';
export { networkStatus, type NetworkMode, type NetworkStatus } from './network-status';
export { WorkstationDB } from './workstation-db';
export { readScanJournal, writeScanJournal } from './scan-journal';
export {
  getMeetings,
  getArchivedMeetings,
  getMeeting,
  createMeeting,
  updateMeeting,
  archiveMeeting,
  restoreMeeting,
  deleteMeeting,
} from './meetings';
export { getTeams, createTeam, updateTeam, deleteTeam } from './teams';
export { getAthletes, createAthlete, updateAthlete, deleteAthlete, importAthletes, AthleteBatch, type ImportCounts } from './athletes';
export { getRaces, getRace, createRace, updateRace, setRaceStatus, deleteRace } from './races';
export { ChangedElsewhereError } from './row-update';
export {
  allocateAthlete,
  allocateAthletes,
  deallocateAthleteFromMeeting,
  getAllAthleteRacesForMeeting,
  getRaceEntries,
  addRaceEntry,
  removeRaceEntry,
  deallocateAthlete,
  getAthleteRaces,
} from './entries';
export { getFinishes, addFinishPlace, assignAthleteToPlace, setFinishTime, updateFinish, removeLastFinish, clearRaceFinishes } from './finishes';
export {
  AGE_CATEGORIES,
  BIB_OUT_OF_RANGE,
  GENDERS,
  calcAgeCategory,
  isBibInRange,
  findMatchingRace,
  raceAdmits,
  type AgeCategory,
  type AthleteClass,
  type RaceFilters,
  type RaceMatch,
} from './rules';
export { autoAllocateMeeting, type AllocationCounts } from './allocation';
export { SETTING_KEYS, getSetting, setSetting, meetingSettingKey } from './settings';
export {
  DEFAULT_LABEL_SPEC,
  LABEL_SPEC_FIELDS,
  getLabelSpec,
  hasMeetingLabelSpec,
  saveGlobalLabelSpec,
  saveMeetingLabelSpec,
  clearMeetingLabelSpec,
  type LabelSpec,
  type LabelSpecField,
} from './label-spec';
export {
  defaultResultsSettings,
  getMeetingResultsSettings,
  saveMeetingResultsSettings,
  type Medal,
  type MedalBand,
  type PointsSystem,
  type ResultsSettings,
} from './results-settings';
export type * from './types';
export { DatabaseFileError } from './database-file-error';
