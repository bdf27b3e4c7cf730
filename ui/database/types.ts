/** One row record per table, as the query handle answers them, and the records the data functions take. */

export type MeetingStatus = 'active' | 'archived';
export type RaceStatus = 'pending' | 'active' | 'finished';
export type TimeSource = 'manual' | 'scan' | 'electronic';
export type Gender = 'M' | 'F' | 'X';

export interface MeetingRow {
  id: number;
  name: string;
  date: string;
  venue: string;
  notes: string | null;
  created_at: string;
  updated_at: string;
  logo: string | null;
  status: MeetingStatus;
  label_width_mm: number | null;
  label_height_mm: number | null;
  label_cols: number | null;
  label_rows: number | null;
  label_margin_top_mm: number | null;
  label_margin_bottom_mm: number | null;
  label_margin_left_mm: number | null;
  label_margin_right_mm: number | null;
  label_gap_h_mm: number | null;
  label_gap_v_mm: number | null;
}

export interface TeamRow {
  id: number;
  meeting_id: number;
  name: string;
  short_code: string;
}

export interface AthleteRow {
  id: number;
  meeting_id: number;
  team_id: number | null;
  first_name: string;
  last_name: string;
  dob: string | null;
  gender: Gender | null;
  age_category: string | null;
  bib_number: number | null;
}

export interface RaceRow {
  id: number;
  meeting_id: number;
  name: string;
  distance_km: number;
  gender_filter: string | null;
  age_filter: string | null;
  start_time: string | null;
  status: RaceStatus;
  sequence_order: number | null;
}

export interface RaceEntryRow {
  id: number;
  race_id: number;
  athlete_id: number;
}

export interface FinishRow {
  id: number;
  race_id: number;
  place: number;
  athlete_id: number | null;
  finish_time: string | null;
  time_source: TimeSource;
  dnf: number;
  dns: number;
  dsq: number;
}

export interface SettingRow {
  key: string;
  value: string | null;
}

/** The athlete's team, joined onto athlete, entry and finish rows. */
export interface TeamLabel {
  team_name: string | null;
  team_code: string | null;
}

/** The athlete's fields joined onto entry and finish rows; all null on a place without an athlete. */
export interface AthleteLabel extends TeamLabel {
  first_name: string | null;
  last_name: string | null;
  bib_number: number | null;
  gender: Gender | null;
  age_category: string | null;
}

export interface MeetingListRow extends MeetingRow {
  athlete_count: number;
  race_count: number;
}

export interface TeamListRow extends TeamRow {
  athlete_count: number;
}

export interface AthleteListRow extends AthleteRow, TeamLabel {}

export interface RaceListRow extends RaceRow {
  entry_count: number;
}

export interface RaceEntryListRow extends RaceEntryRow, AthleteLabel {}

export interface FinishListRow extends FinishRow, AthleteLabel {}

/** The race's fields joined onto an athlete's entry. */
export interface EntryRace {
  race_id: number;
  name: string;
  distance_km: number;
  gender_filter: string | null;
  age_filter: string | null;
  start_time: string | null;
  sequence_order: number | null;
}

export interface AthleteRaceRow extends RaceEntryRow, EntryRace {}

/** An athlete's first entry in a meeting. */
export interface FirstEntryRow extends EntryRace {
  athlete_id: number;
}

export interface MeetingInput {
  name: string;
  date: string;
  venue: string;
  notes?: string | null;
  logo?: string | null;
}

export interface TeamInput {
  name: string;
  short_code: string;
}

export interface AthleteInput {
  team_id?: number | string | null;
  first_name: string;
  last_name: string;
  dob?: string | null;
  gender?: string | null;
  age_category?: string | null;
  bib_number?: number | string | null;
}

export interface AthleteFilters {
  teamId?: number | null;
  gender?: string | null;
  category?: string | null;
}

export interface RaceInput {
  name: string;
  distance_km: number | string;
  gender_filter?: string | null;
  age_filter?: string | null;
  start_time?: string | null;
  sequence_order?: number | string | null;
  status?: string | null;
}

export interface FinishInput {
  athlete_id?: number | null;
  finish_time?: string | null;
  time_source?: string | null;
  dnf?: boolean | number | null;
  dns?: boolean | number | null;
  dsq?: boolean | number | null;
}

export interface ExecuteResult {
  lastInsertId: number | null;
  rowsAffected: number;
}

export interface BatchStatement {
  sql: string;
  params?: readonly unknown[];
}

/** A statement's own answer in a batch, or the error that refused it alone. */
export type BatchAnswer = ExecuteResult | Error;

/** What `getDb` hands out: one statement at a time, each committing on its own, or a batch. */
export interface QueryHandle {
  select<R = Record<string, unknown>>(sql: string, params?: readonly unknown[]): Promise<R[]>;
  execute(sql: string, params?: readonly unknown[]): Promise<ExecuteResult>;
  /**
   * Statements in order, one answer each. On this machine's file they run whole in one
   * transaction, committed once, with nothing of another screen between them; forwarded to a
   * host each stays its own statement.
   */
  executeBatch(statements: readonly BatchStatement[]): Promise<BatchAnswer[]>;
}
