import { describe, expect, it } from 'vitest';
import { AthleteBatch, createAthlete, getAthletes, importAthletes, updateAthlete } from './athletes';
import { getDb } from './db';
import { createTeam, getTeams, updateTeam } from './teams';
import type { TeamInput } from './types';
import { addAthletes, addTeam, athlete, freshMeeting } from '../../tests/support/database-fixtures';

async function bibs(meetingId: number): Promise<Record<string, number | null>> {
  const rows = await getAthletes(meetingId);
  return Object.fromEntries(rows.map((row) => [row.first_name, row.bib_number]));
}

describe('teams', () => {
  it('store codes in upper case, unique within a meeting only', async () => {
    const meetingId = await freshMeeting();
    const otherMeeting = await freshMeeting();
    const id = await createTeam(meetingId, { name: 'Abbey Harriers', short_code: 'abc' });
    await expect(createTeam(meetingId, { name: 'Another', short_code: 'abc' })).rejects.toThrow(
      /UNIQUE constraint failed: teams\.meeting_id, teams\.short_code/,
    );
    await createTeam(otherMeeting, { name: 'Elsewhere', short_code: 'abc' });
    await updateTeam(id, { name: 'Abbey H.', short_code: 'abh' });
    expect((await getTeams(meetingId)).map((t) => [t.name, t.short_code])).toEqual([['Abbey H.', 'ABH']]);
  });

  it('list in byte order of their names with their athlete counts', async () => {
    const meetingId = await freshMeeting();
    const zeta = await createTeam(meetingId, { name: 'Zeta', short_code: 'Z' });
    await createTeam(meetingId, { name: 'alpha', short_code: 'A' });
    await createTeam(meetingId, { name: 'Beta', short_code: 'B' });
    await addAthletes(meetingId, [athlete('A', 'One', { team_id: zeta }), athlete('B', 'Two', { team_id: zeta })]);
    expect((await getTeams(meetingId)).map((t) => [t.name, t.athlete_count])).toEqual([
      ['Beta', 0],
      ['Zeta', 2],
      ['alpha', 0],
    ]);
  });

  it('are refused without a code before anything is written', async () => {
    const meetingId = await freshMeeting();
    const noCode = { name: 'Nameless' } as TeamInput;
    await expect(createTeam(meetingId, noCode)).rejects.toThrow(new Error('A team needs a short code'));
    expect(await getTeams(meetingId)).toEqual([]);
  });
});

describe('bib numbering', () => {
  it('gives one more than the largest bib of the meeting, ignoring other meetings', async () => {
    const meetingId = await freshMeeting();
    const otherMeeting = await freshMeeting();
    await addAthletes(otherMeeting, [athlete('Far', 'Away', { bib_number: 500 })]);
    await addAthletes(meetingId, [
      athlete('First', 'A'),
      athlete('Three', 'B', { bib_number: 3 }),
      athlete('Ten', 'C', { bib_number: '10' }),
      athlete('Zero', 'D', { bib_number: 0 }),
      athlete('Blank', 'E', { bib_number: '' }),
      athlete('Low', 'F', { bib_number: 2 }),
    ]);
    expect(await bibs(meetingId)).toEqual({ First: 1, Three: 3, Ten: 10, Zero: 11, Blank: 12, Low: 2 });
  });

  it('is never done on update: an emptied bib leaves the athlete without one', async () => {
    const meetingId = await freshMeeting();
    const [ada, bo] = await addAthletes(meetingId, [athlete('Ada', 'A'), athlete('Bo', 'B')]);
    await updateAthlete(ada, athlete('Ada', 'A', { bib_number: null }));
    await updateAthlete(bo, athlete('Bo', 'B', { bib_number: '' }));
    expect(await bibs(meetingId)).toEqual({ Ada: null, Bo: null });
  });

  it('leaves nothing behind when the insert fails on a taken bib', async () => {
    const meetingId = await freshMeeting();
    await addAthletes(meetingId, [athlete('Ada', 'A', { bib_number: 5 })]);
    await expect(createAthlete(meetingId, athlete('Bo', 'B', { bib_number: 5 }))).rejects.toThrow(
      /UNIQUE constraint failed: athletes\.meeting_id, athletes\.bib_number/,
    );
    expect(await bibs(meetingId)).toEqual({ Ada: 5 });
  });

  it('gives a batch stored at once the bibs that one createAthlete after another gives, refused athletes included', async () => {
    const records = [
      athlete('Blank', 'A'),
      athlete('Twenty', 'B', { bib_number: '20' }),
      athlete('Taken', 'C', { bib_number: 3 }),
      athlete('Next', 'D'),
      athlete('Low', 'E', { bib_number: 4 }),
      athlete('Last', 'F', { bib_number: '' }),
    ];
    const stored: Record<string, number | null>[] = [];
    for (const create of ['one by one', 'batch']) {
      const meetingId = await freshMeeting();
      await addAthletes(meetingId, [athlete('Old', 'Hand', { bib_number: 3 })]);
      if (create === 'batch') {
        const batch = await AthleteBatch.start(meetingId);
        for (const record of records) batch.add(record);
        const answers = await batch.store();
        expect(answers.map((answer) => (answer instanceof Error ? answer.message : typeof answer))).toEqual([
          'number',
          'number',
          'UNIQUE constraint failed: athletes.meeting_id, athletes.bib_number',
          'number',
          'UNIQUE constraint failed: athletes.meeting_id, athletes.bib_number',
          'number',
        ]);
        expect(batch.size).toBe(0);
      } else {
        for (const record of records) await createAthlete(meetingId, record).catch(() => null);
      }
      stored.push(await bibs(meetingId));
    }
    expect(stored[1]).toEqual({ Old: 3, Blank: 4, Twenty: 20, Next: 21, Last: 22 });
    expect(stored[1]).toEqual(stored[0]);
  });
});

describe('athletes', () => {
  it('store empty optional fields as NULL and list with their team, by last then first name', async () => {
    const meetingId = await freshMeeting();
    const teamId = await addTeam(meetingId, 'ROV');
    await addAthletes(meetingId, [
      athlete('Zed', 'Brook', { team_id: teamId, dob: '2012-04-01', gender: 'M', age_category: 'U13' }),
      athlete('Amy', 'Brook', { team_id: 0, dob: '', gender: '', age_category: '' }),
      athlete('Cal', 'Ash', { team_id: '' }),
    ]);
    const rows = await getAthletes(meetingId);
    expect(rows.map((r) => [r.first_name, r.team_id === teamId, r.team_code, r.dob, r.gender, r.age_category])).toEqual([
      ['Cal', false, null, null, null, null],
      ['Amy', false, null, null, null, null],
      ['Zed', true, 'ROV', '2012-04-01', 'M', 'U13'],
    ]);
    expect(rows[2].team_name).toBe('Team ROV');
  });

  it('narrow the list by each filter that is given, in combination', async () => {
    const meetingId = await freshMeeting();
    const teamId = await addTeam(meetingId, 'FIL');
    await addAthletes(meetingId, [
      athlete('A', 'One', { team_id: teamId, gender: 'F', age_category: 'U11' }),
      athlete('B', 'Two', { team_id: teamId, gender: 'M', age_category: 'U11' }),
      athlete('C', 'Three', { gender: 'F', age_category: 'U13' }),
    ]);
    const names = async (filters: Parameters<typeof getAthletes>[1]) => (await getAthletes(meetingId, filters)).map((r) => r.first_name);
    expect(await names({ teamId })).toEqual(['A', 'B']);
    expect(await names({ gender: 'F' })).toEqual(['A', 'C']);
    expect(await names({ category: 'U11', gender: 'M' })).toEqual(['B']);
    expect(await names({ teamId, gender: 'F', category: 'U13' })).toEqual([]);
    expect(await names({ teamId: null, gender: '', category: null })).toEqual(['A', 'C', 'B']);
  });

  it('keep their meeting on update and store the record as given', async () => {
    const meetingId = await freshMeeting();
    const [id] = await addAthletes(meetingId, [athlete('Ada', 'Quill', { gender: 'F', bib_number: 9 })]);
    await updateAthlete(id, athlete('Ada', 'Quill-Reed', { gender: 'X', dob: '2010-01-01', bib_number: 14 }));
    const [row] = await getAthletes(meetingId);
    expect([row.meeting_id, row.last_name, row.gender, row.dob, row.bib_number]).toEqual([meetingId, 'Quill-Reed', 'X', '2010-01-01', 14]);
  });
});

describe('importAthletes', () => {
  it('creates the athletes in list order and counts the ones the database refuses as skipped', async () => {
    const meetingId = await freshMeeting();
    const counts = await importAthletes(meetingId, [
      athlete('Ada', 'A'),
      athlete('Bad', 'Gender', { gender: 'Q' }),
      athlete('Bo', 'B', { bib_number: 1 }),
      athlete('Cy', 'C'),
    ]);
    expect(counts).toEqual({ imported: 2, skipped: 2 });
    expect(await bibs(meetingId)).toEqual({ Ada: 1, Cy: 2 });
  });

  it('reports nothing imported for an empty list', async () => {
    const meetingId = await freshMeeting();
    expect(await importAthletes(meetingId, [])).toEqual({ imported: 0, skipped: 0 });
    const db = await getDb();
    expect(await db.select('SELECT id FROM athletes WHERE meeting_id = ?', [meetingId])).toEqual([]);
  });
});
