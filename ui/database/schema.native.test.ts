import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { nativeServer } from '../../tests/support/native-bridge';
import { createAthlete, deleteAthlete, getAthletes } from './athletes';
import { getDb } from './db';
import { addFinishPlace, getFinishes } from './finishes';
import { archiveMeeting, createMeeting, deleteMeeting, getArchivedMeetings, getMeetings } from './meetings';
import { deleteRace } from './races';
import { initSchema } from './schema';
import { setSetting } from './settings';
import { deleteTeam } from './teams';
import { allocateAthlete } from './entries';
import { addAthletes, addRace, addTeam, athlete, countRows, freshMeeting } from '../../tests/support/database-fixtures';

const TABLES = ['athletes', 'finishes', 'meetings', 'race_entries', 'races', 'settings', 'teams'];
const INDEXES = [
  'idx_athletes_meeting',
  'idx_athletes_meeting_team',
  'idx_athletes_team',
  'idx_finishes_athlete',
  'idx_finishes_race',
  'idx_finishes_race_place',
  'idx_race_entries_athlete',
  'idx_race_entries_race',
  'idx_races_meeting',
  'idx_races_meeting_seq',
  'idx_settings_key',
];

async function layout(): Promise<{ type: string; name: string; sql: string | null }[]> {
  const db = await getDb();
  return db.select("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
}

async function columns(table: string): Promise<string[]> {
  const db = await getDb();
  const rows = await db.select<{ name: string }>('SELECT name FROM pragma_table_info(?) ORDER BY cid', [table]);
  return rows.map((row) => row.name);
}

describe('a new database file', () => {
  it('has the seven tables, the eleven indexes and every column, in write-ahead-log mode', async () => {
    const items = await layout();
    expect(items.filter((item) => item.type === 'table').map((item) => item.name)).toEqual(TABLES);
    expect(items.filter((item) => item.type === 'index').map((item) => item.name)).toEqual(INDEXES);
    expect(await columns('meetings')).toEqual([
      'id',
      'name',
      'date',
      'venue',
      'notes',
      'created_at',
      'updated_at',
      'logo',
      'status',
      'label_width_mm',
      'label_height_mm',
      'label_cols',
      'label_rows',
      'label_margin_top_mm',
      'label_margin_bottom_mm',
      'label_margin_left_mm',
      'label_margin_right_mm',
      'label_gap_h_mm',
      'label_gap_v_mm',
    ]);
    expect((await columns('races')).at(-1)).toBe('sequence_order');

    const db = await getDb();
    expect(await db.select('PRAGMA journal_mode')).toEqual([{ journal_mode: 'wal' }]);
    expect(existsSync(join(nativeServer().appDir, 'vexo.db-wal'))).toBe(true);
    expect(await db.select('PRAGMA foreign_keys')).toEqual([{ foreign_keys: 1 }]);
  });

  it('takes the initialisation again without any change', async () => {
    const meetingId = await freshMeeting();
    const before = await layout();
    await expect(initSchema(await getDb())).resolves.toBeUndefined();
    expect(await layout()).toEqual(before);
    expect(await countRows('meetings WHERE id = ?', [meetingId])).toBe(1);
  });
});

describe('deletes', () => {
  it('take a meeting with everything in it, leave its settings, and never hand its id out again', async () => {
    const meetingId = await freshMeeting();
    const teamId = await addTeam(meetingId, 'DEL');
    const [athleteId] = await addAthletes(meetingId, [athlete('Ada', 'Quill', { team_id: teamId })]);
    const raceId = await addRace(meetingId);
    await allocateAthlete(raceId, athleteId);
    await addFinishPlace(raceId, 1, athleteId);
    await setSetting(`meeting.${meetingId}.points_system`, 'high');
    const archivedId = await freshMeeting();
    await archiveMeeting(archivedId);

    await deleteMeeting(meetingId);
    await deleteMeeting(archivedId);
    const listed = [...(await getMeetings()), ...(await getArchivedMeetings())].map((m) => m.id);
    expect(listed).not.toContain(meetingId);
    expect(listed).not.toContain(archivedId);
    for (const table of ['teams', 'athletes', 'races']) {
      expect(await countRows(`${table} WHERE meeting_id = ?`, [meetingId])).toBe(0);
    }
    expect(await countRows('race_entries WHERE race_id = ?', [raceId])).toBe(0);
    expect(await countRows('finishes WHERE race_id = ?', [raceId])).toBe(0);
    expect(await countRows('settings WHERE key = ?', [`meeting.${meetingId}.points_system`])).toBe(1);

    const next = await createMeeting({ name: 'After', date: '2025-06-01', venue: 'V' });
    expect(next).toBeGreaterThan(meetingId);
  });

  it('of a team keep its athletes without a team; of an athlete keep its places without an athlete', async () => {
    const meetingId = await freshMeeting();
    const teamId = await addTeam(meetingId, 'KEEP');
    const [ada, bo] = await addAthletes(meetingId, [athlete('Ada', 'Quill', { team_id: teamId }), athlete('Bo', 'Reed', { team_id: teamId })]);
    const raceId = await addRace(meetingId);
    await allocateAthlete(raceId, bo);
    await addFinishPlace(raceId, 1, bo);

    await deleteTeam(teamId);
    const athletes = await getAthletes(meetingId);
    expect(athletes.map((a) => [a.id, a.team_id, a.team_name, a.team_code])).toEqual([
      [ada, null, null, null],
      [bo, null, null, null],
    ]);

    await deleteAthlete(bo);
    expect(await countRows('race_entries WHERE athlete_id = ?', [bo])).toBe(0);
    const [place] = await getFinishes(raceId);
    expect([place.place, place.athlete_id, place.first_name, place.last_name]).toEqual([1, null, null, null]);

    await deleteRace(raceId);
    expect(await countRows('finishes WHERE race_id = ?', [raceId])).toBe(0);
  });
});

describe('constraints', () => {
  it('allow any number of athletes without a bib but not the same bib twice in a meeting', async () => {
    const meetingId = await freshMeeting();
    const otherMeeting = await freshMeeting();
    const db = await getDb();
    const insert = 'INSERT INTO athletes (meeting_id, first_name, last_name, bib_number) VALUES (?, ?, ?, ?)';
    await db.execute(insert, [meetingId, 'A', 'One', null]);
    await db.execute(insert, [meetingId, 'B', 'Two', null]);
    await db.execute(insert, [meetingId, 'C', 'Three', 7]);
    await db.execute(insert, [otherMeeting, 'D', 'Four', 7]);
    const duplicate = db.execute(insert, [meetingId, 'E', 'Five', 7]);
    await expect(duplicate).rejects.toBeInstanceOf(Error);
    await expect(duplicate).rejects.toThrow(/UNIQUE constraint failed: athletes\.meeting_id, athletes\.bib_number/);
  });

  it.each([
    ['a gender outside the list', () => ({ gender: 'x' }), /CHECK constraint failed/],
    ['a team that does not exist', () => ({ team_id: 999999 }), /FOREIGN KEY constraint failed/],
  ])('refuse %s', async (_, fields, text) => {
    const meetingId = await freshMeeting();
    await expect(createAthlete(meetingId, athlete('Ada', 'Quill', fields()))).rejects.toThrow(text);
  });

  it('accept an athlete without gender', async () => {
    const meetingId = await freshMeeting();
    await createAthlete(meetingId, athlete('Ada', 'Quill', { gender: null }));
    expect((await getAthletes(meetingId))[0].gender).toBeNull();
  });

  it('refuse a second row for the same place of a race', async () => {
    const meetingId = await freshMeeting();
    const raceId = await addRace(meetingId);
    const db = await getDb();
    await db.execute('INSERT INTO finishes (race_id, place) VALUES (?, ?)', [raceId, 1]);
    await expect(db.execute('INSERT INTO finishes (race_id, place) VALUES (?, ?)', [raceId, 1])).rejects.toThrow(
      /UNIQUE constraint failed: finishes\.race_id, finishes\.place/,
    );
  });
});
