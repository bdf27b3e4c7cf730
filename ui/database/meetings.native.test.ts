import { describe, expect, it } from 'vitest';
import { getDb } from './db';
import {
  archiveMeeting,
  createMeeting,
  deleteMeeting,
  getArchivedMeetings,
  getMeeting,
  getMeetings,
  restoreMeeting,
  updateMeeting,
} from './meetings';
import { addAthletes, addRace, athlete, freshMeeting } from '../../tests/support/database-fixtures';

const LOGO = 'data:image/png;base64,iVBORw0KGgo=';

describe('meetings', () => {
  it('are created with their defaults and read back whole', async () => {
    const id = await createMeeting({ name: 'Spring XC', date: '2025-03-01', venue: 'Fernhill', logo: LOGO });
    const meeting = await getMeeting(id);
    expect(meeting).toMatchObject({
      id,
      name: 'Spring XC',
      date: '2025-03-01',
      venue: 'Fernhill',
      notes: '',
      logo: LOGO,
      status: 'active',
      label_cols: null,
    });
    expect(meeting?.created_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    expect(meeting?.updated_at).toBe(meeting?.created_at);
  });

  it('answer null for an id without a row, and updates or deletes of it change nothing', async () => {
    expect(await getMeeting(987654)).toBeNull();
    await expect(updateMeeting(987654, { name: 'x', date: 'y', venue: 'z' })).resolves.toBeUndefined();
    await expect(deleteMeeting(987654)).resolves.toBeUndefined();
  });

  it('are updated without touching status or label columns, and without notes store NULL', async () => {
    const id = await freshMeeting();
    const db = await getDb();
    await db.execute("UPDATE meetings SET label_cols = 3, updated_at = '2000-01-01 00:00:00' WHERE id = ?", [id]);
    await archiveMeeting(id);
    await updateMeeting(id, { name: 'Renamed', date: '2025-09-09', venue: 'Dale', logo: LOGO });
    const meeting = await getMeeting(id);
    expect(meeting).toMatchObject({ name: 'Renamed', notes: null, logo: LOGO, status: 'archived', label_cols: 3 });
    expect(meeting?.updated_at).not.toBe('2000-01-01 00:00:00');
  });

  it('fail with the database text when a required field is missing', async () => {
    const missingVenue = { name: 'No venue', date: '2025-01-01' } as unknown as Parameters<typeof createMeeting>[0];
    await expect(createMeeting(missingVenue)).rejects.toThrow(/NOT NULL constraint failed: meetings\.venue/);
  });
});

describe('meeting lists', () => {
  it('count athletes and races, order by date text descending, and separate the archive', async () => {
    const empty = await createMeeting({ name: 'Empty', date: '2031-01-01', venue: 'V' });
    const busy = await createMeeting({ name: 'Busy', date: '2031-02-01', venue: 'V' });
    const archived = await createMeeting({ name: 'Gone', date: '2031-03-01', venue: 'V' });
    await addAthletes(busy, [athlete('A', 'One'), athlete('B', 'Two'), athlete('C', 'Three')]);
    await addRace(busy);
    await addRace(busy);
    await archiveMeeting(archived);

    const active = await getMeetings();
    const listed = active.filter((m) => [empty, busy, archived].includes(m.id));
    expect(listed.map((m) => [m.name, m.athlete_count, m.race_count])).toEqual([
      ['Busy', 3, 2],
      ['Empty', 0, 0],
    ]);
    const dates = active.map((m) => m.date);
    expect(dates).toEqual([...dates].sort().reverse());

    expect((await getArchivedMeetings()).map((m) => m.id)).toContain(archived);
    expect((await getArchivedMeetings()).map((m) => m.id)).not.toContain(busy);

    await restoreMeeting(archived);
    expect((await getMeetings()).map((m) => m.id)).toContain(archived);
    expect((await getArchivedMeetings()).map((m) => m.id)).not.toContain(archived);
  });
});
