import { getDb } from './db';
import type { MeetingInput, MeetingListRow, MeetingRow } from './types';
import { updateRow } from './row-update';
import { newRowId } from './values';

const MEETING_LIST = `SELECT m.*,
    (SELECT COUNT(*) FROM athletes a WHERE a.meeting_id = m.id) AS athlete_count,
    (SELECT COUNT(*) FROM races r WHERE r.meeting_id = m.id) AS race_count
  FROM meetings m`;

export async function getMeetings(): Promise<MeetingListRow[]> {
  const db = await getDb();
  return db.select<MeetingListRow>(`${MEETING_LIST} WHERE m.status IS NOT 'archived' ORDER BY m.date DESC`);
}

export async function getArchivedMeetings(): Promise<MeetingListRow[]> {
  const db = await getDb();
  return db.select<MeetingListRow>(`${MEETING_LIST} WHERE m.status = 'archived' ORDER BY m.date DESC`);
}

export async function getMeeting(meetingId: number): Promise<MeetingRow | null> {
  const db = await getDb();
  const rows = await db.select<MeetingRow>('SELECT * FROM meetings WHERE id = ?', [meetingId]);
  return rows[0] ?? null;
}

export async function createMeeting(meeting: MeetingInput): Promise<number> {
  const db = await getDb();
  const result = await db.execute('INSERT INTO meetings (name, date, venue, notes, logo) VALUES (?, ?, ?, ?, ?)', [
    meeting.name,
    meeting.date,
    meeting.venue,
    meeting.notes ?? '',
    meeting.logo ?? null,
  ]);
  return newRowId(result);
}

/** Given the row the form was filled from, writes only what the form changed (see updateRow). */
export async function updateMeeting(meetingId: number, meeting: MeetingInput, loaded?: MeetingRow | null): Promise<void> {
  const db = await getDb();
  await updateRow(db, {
    table: 'meetings',
    id: meetingId,
    columns: {
      name: { value: meeting.name, label: 'name' },
      date: { value: meeting.date, label: 'date' },
      venue: { value: meeting.venue, label: 'venue' },
      notes: { value: meeting.notes ?? null, label: 'notes' },
      logo: { value: meeting.logo ?? null, label: 'logo' },
    },
    loaded,
    touch: "updated_at = datetime('now')",
  });
}

export async function archiveMeeting(meetingId: number): Promise<void> {
  const db = await getDb();
  await db.execute("UPDATE meetings SET status = 'archived', updated_at = datetime('now') WHERE id = ?", [meetingId]);
}

export async function restoreMeeting(meetingId: number): Promise<void> {
  const db = await getDb();
  await db.execute("UPDATE meetings SET status = 'active', updated_at = datetime('now') WHERE id = ?", [meetingId]);
}

/** Its teams, athletes, races, entries and finishes go with it; its settings rows stay. */
export async function deleteMeeting(meetingId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM meetings WHERE id = ?', [meetingId]);
}
