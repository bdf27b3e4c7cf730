import type { QueryHandle } from './types';

const LABEL_COLUMNS: readonly [string, string][] = [
  ['label_width_mm', 'REAL'],
  ['label_height_mm', 'REAL'],
  ['label_cols', 'INTEGER'],
  ['label_rows', 'INTEGER'],
  ['label_margin_top_mm', 'REAL'],
  ['label_margin_bottom_mm', 'REAL'],
  ['label_margin_left_mm', 'REAL'],
  ['label_margin_right_mm', 'REAL'],
  ['label_gap_h_mm', 'REAL'],
  ['label_gap_v_mm', 'REAL'],
];

/**
 * The whole layout, oldest first. The file only ever grows by appending to this list: running
 * all of it is the upgrade, so no schema version is stored.
 */
export const SCHEMA_STATEMENTS: readonly string[] = [
  'PRAGMA journal_mode=WAL',
  'PRAGMA foreign_keys=ON',
  'PRAGMA cache_size=-8000',
  'PRAGMA temp_store=MEMORY',
  `CREATE TABLE IF NOT EXISTS meetings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    date TEXT NOT NULL,
    venue TEXT NOT NULL,
    notes TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now'))
  )`,
  `CREATE TABLE IF NOT EXISTS teams (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    meeting_id INTEGER NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    short_code TEXT NOT NULL,
    UNIQUE(meeting_id, short_code)
  )`,
  `CREATE TABLE IF NOT EXISTS athletes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    meeting_id INTEGER NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    team_id INTEGER REFERENCES teams(id) ON DELETE SET NULL,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    dob TEXT,
    gender TEXT CHECK(gender IN ('M','F','X')),
    age_category TEXT,
    bib_number INTEGER,
    UNIQUE(meeting_id, bib_number)
  )`,
  `CREATE TABLE IF NOT EXISTS races (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    meeting_id INTEGER NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    distance_km REAL NOT NULL,
    gender_filter TEXT,
    age_filter TEXT,
    start_time TEXT,
    status TEXT DEFAULT 'pending' CHECK(status IN ('pending','active','finished'))
  )`,
  `CREATE TABLE IF NOT EXISTS race_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    race_id INTEGER NOT NULL REFERENCES races(id) ON DELETE CASCADE,
    athlete_id INTEGER NOT NULL REFERENCES athletes(id) ON DELETE CASCADE,
    UNIQUE(race_id, athlete_id)
  )`,
  `CREATE TABLE IF NOT EXISTS finishes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    race_id INTEGER NOT NULL REFERENCES races(id) ON DELETE CASCADE,
    place INTEGER NOT NULL,
    athlete_id INTEGER REFERENCES athletes(id) ON DELETE SET NULL,
    finish_time TEXT,
    time_source TEXT DEFAULT 'manual' CHECK(time_source IN ('manual','scan','electronic')),
    dnf INTEGER DEFAULT 0,
    dns INTEGER DEFAULT 0,
    dsq INTEGER DEFAULT 0,
    UNIQUE(race_id, place)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_athletes_meeting ON athletes(meeting_id)',
  'CREATE INDEX IF NOT EXISTS idx_athletes_team ON athletes(team_id)',
  'CREATE INDEX IF NOT EXISTS idx_races_meeting ON races(meeting_id)',
  'CREATE INDEX IF NOT EXISTS idx_finishes_race ON finishes(race_id)',
  'CREATE INDEX IF NOT EXISTS idx_race_entries_race ON race_entries(race_id)',
  'CREATE INDEX IF NOT EXISTS idx_race_entries_athlete ON race_entries(athlete_id)',
  'CREATE INDEX IF NOT EXISTS idx_athletes_meeting_team ON athletes(meeting_id, team_id)',
  'CREATE INDEX IF NOT EXISTS idx_finishes_race_place ON finishes(race_id, place)',
  'CREATE INDEX IF NOT EXISTS idx_finishes_athlete ON finishes(athlete_id)',
  'ALTER TABLE meetings ADD COLUMN logo TEXT',
  "ALTER TABLE meetings ADD COLUMN status TEXT DEFAULT 'active'",
  'ALTER TABLE races ADD COLUMN sequence_order INTEGER',
  `CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT
  )`,
  'CREATE INDEX IF NOT EXISTS idx_races_meeting_seq ON races(meeting_id, sequence_order, start_time)',
  'CREATE INDEX IF NOT EXISTS idx_settings_key ON settings(key)',
  ...LABEL_COLUMNS.map(([column, type]) => `ALTER TABLE meetings ADD COLUMN ${column} ${type}`),
];

/** A column addition fails on a file that has the column already; that is the expected case. */
function isAlter(sql: string): boolean {
  return sql.trimStart().slice(0, 5).toUpperCase() === 'ALTER';
}

/** Brings the file up to the current layout; safe to run on any earlier layout, any number of times. */
export async function initSchema(db: QueryHandle): Promise<void> {
  for (const sql of SCHEMA_STATEMENTS) {
    try {
      await db.execute(sql);
    } catch (error) {
      if (!isAlter(sql)) throw error;
    }
  }
}
