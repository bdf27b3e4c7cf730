import type { AthleteListRow, MeetingRow, RaceListRow } from '../database/types';

// The columns the documents read, so callers and tests may pass rows with only these.

export type PrintMeeting = Pick<MeetingRow, 'name' | 'date' | 'venue' | 'logo'>;

export type PrintRace = Pick<RaceListRow, 'name' | 'distance_km' | 'gender_filter' | 'age_filter' | 'start_time' | 'sequence_order' | 'entry_count'>;

export type LabelAthlete = Pick<
  AthleteListRow,
  'team_id' | 'first_name' | 'last_name' | 'dob' | 'gender' | 'age_category' | 'bib_number' | 'team_name' | 'team_code'
>;
