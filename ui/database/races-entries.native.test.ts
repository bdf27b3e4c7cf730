import { describe, expect, it } from 'vitest';
import {
  addRaceEntry,
  allocateAthlete,
  deallocateAthlete,
  deallocateAthleteFromMeeting,
  getAllAthleteRacesForMeeting,
  getAthleteRaces,
  getRaceEntries,
  removeRaceEntry,
} from './entries';
import { createRace, getRace, getRaces, setRaceStatus, updateRace } from './races';
import type { RaceStatus } from './types';
import { addAthletes, addRace, addTeam, athlete, countRows, freshMeeting } from '../../tests/support/database-fixtures';

describe('races', () => {
  it('are numbered one after the meeting largest unless a number is given', async () => {
    const meetingId = await freshMeeting();
    const otherMeeting = await freshMeeting();
    await addRace(otherMeeting, { sequence_order: 40 });
    const first = await addRace(meetingId);
    const fourth = await addRace(meetingId, { sequence_order: 4 });
    const next = await addRace(meetingId, { sequence_order: '' });
    const seq = async (id: number) => (await getRace(id))?.sequence_order;
    expect([await seq(first), await seq(fourth), await seq(next)]).toEqual([1, 4, 5]);
  });

  it('store empty filters and start time as NULL and start pending', async () => {
    const meetingId = await freshMeeting();
    const id = await createRace(meetingId, {
      name: 'Girls U13',
      distance_km: 2.5,
      gender_filter: '',
      age_filter: '',
      start_time: '',
      status: 'finished',
    });
    expect(await getRace(id)).toMatchObject({
      name: 'Girls U13',
      distance_km: 2.5,
      gender_filter: null,
      age_filter: null,
      start_time: null,
      status: 'pending',
    });
  });

  it('are updated as given: an emptied number becomes NULL and an empty status pending', async () => {
    const meetingId = await freshMeeting();
    const id = await addRace(meetingId, { gender_filter: 'F' });
    await updateRace(id, { name: 'Renamed', distance_km: 4, gender_filter: 'M', age_filter: 'U15', start_time: '10:30', status: 'active' });
    expect(await getRace(id)).toMatchObject({ name: 'Renamed', gender_filter: 'M', sequence_order: null, status: 'active' });
    await updateRace(id, { name: 'Renamed', distance_km: 4, status: '' });
    expect(await getRace(id)).toMatchObject({ gender_filter: null, status: 'pending' });
    await expect(updateRace(id, { name: 'Renamed', distance_km: 4, status: 'done' })).rejects.toThrow(/CHECK constraint failed/);
  });

  it('change only their status: an edit saved meanwhile elsewhere is kept', async () => {
    const meetingId = await freshMeeting();
    const id = await addRace(meetingId, { name: 'Girls U13', start_time: '09:30', sequence_order: 3 });
    const other = await addRace(meetingId, { name: 'Boys U13' });
    await updateRace(id, {
      name: 'Girls U13 (renamed)',
      distance_km: 2.5,
      gender_filter: 'F',
      age_filter: 'U13',
      start_time: '09:45',
      sequence_order: 4,
    });
    await setRaceStatus(id, 'active');
    expect(await getRace(id)).toMatchObject({
      name: 'Girls U13 (renamed)',
      distance_km: 2.5,
      gender_filter: 'F',
      age_filter: 'U13',
      start_time: '09:45',
      sequence_order: 4,
      status: 'active',
    });
    await setRaceStatus(id, 'finished');
    expect((await getRace(id))?.status).toBe('finished');
    expect((await getRace(other))?.status).toBe('pending');
    await expect(setRaceStatus(id, 'done' as RaceStatus)).rejects.toThrow(/CHECK constraint failed/);
  });

  it('list by programme number, a missing one last, then start time (none first), then name', async () => {
    const meetingId = await freshMeeting();
    const races: [string, number | null, string | null][] = [
      ['Unnumbered', null, '09:00'],
      ['Two late', 2, '11:00'],
      ['Two b', 2, '10:00'],
      ['Two a', 2, '10:00'],
      ['Two untimed', 2, null],
      ['One', 1, '12:00'],
    ];
    for (const [name, sequence, start] of races) {
      const id = await addRace(meetingId, { name, start_time: start, sequence_order: 9 });
      await updateRace(id, { name, distance_km: 3, start_time: start, sequence_order: sequence });
    }
    const listed = await getRaces(meetingId);
    expect(listed.map((r) => r.name)).toEqual(['One', 'Two untimed', 'Two a', 'Two b', 'Two late', 'Unnumbered']);
    expect(listed.every((r) => r.entry_count === 0)).toBe(true);
  });

  it('answer null for an unknown id', async () => {
    expect(await getRace(987654)).toBeNull();
  });
});

describe('race entries', () => {
  it('are made once however often an athlete is entered, and counted on the race', async () => {
    const meetingId = await freshMeeting();
    const raceId = await addRace(meetingId);
    const [ada] = await addAthletes(meetingId, [athlete('Ada', 'A')]);
    await allocateAthlete(raceId, ada);
    await allocateAthlete(raceId, ada);
    await addRaceEntry(raceId, ada);
    expect(await countRows('race_entries WHERE race_id = ?', [raceId])).toBe(1);
    expect((await getRaces(meetingId))[0].entry_count).toBe(1);
  });

  it('refuse a race that does not exist, past the IGNORE', async () => {
    const meetingId = await freshMeeting();
    const [ada] = await addAthletes(meetingId, [athlete('Ada', 'A')]);
    await expect(allocateAthlete(987654, ada)).rejects.toThrow(/FOREIGN KEY constraint failed/);
  });

  it('are removed one at a time, or all of an athlete within one meeting', async () => {
    const meetingId = await freshMeeting();
    const otherMeeting = await freshMeeting();
    const [r1, r2] = [await addRace(meetingId), await addRace(meetingId)];
    const [elsewhere] = [await addRace(otherMeeting)];
    const [ada, bo] = await addAthletes(meetingId, [athlete('Ada', 'A'), athlete('Bo', 'B')]);
    for (const race of [r1, r2, elsewhere]) await allocateAthlete(race, ada);
    await allocateAthlete(r1, bo);
    await allocateAthlete(r2, bo);

    await removeRaceEntry(r1, bo);
    await deallocateAthlete(r2, bo);
    expect(await countRows('race_entries WHERE athlete_id = ?', [bo])).toBe(0);

    await deallocateAthleteFromMeeting(meetingId, ada);
    const left = await getAthleteRaces(ada);
    expect(left.map((e) => e.race_id)).toEqual([elsewhere]);
  });

  it('list a race with the athletes and their teams by bib', async () => {
    const meetingId = await freshMeeting();
    const raceId = await addRace(meetingId);
    const teamId = await addTeam(meetingId, 'ENT');
    const [late, early] = await addAthletes(meetingId, [
      athlete('Late', 'Z', { bib_number: 20, team_id: teamId, gender: 'F', age_category: 'U15' }),
      athlete('Early', 'Y', { bib_number: 3 }),
    ]);
    await allocateAthlete(raceId, late);
    await allocateAthlete(raceId, early);
    const rows = await getRaceEntries(raceId);
    expect(rows.map((r) => [r.athlete_id, r.race_id, r.bib_number, r.first_name, r.team_code])).toEqual([
      [early, raceId, 3, 'Early', null],
      [late, raceId, 20, 'Late', 'ENT'],
    ]);
    expect(rows[1]).toMatchObject({ last_name: 'Z', gender: 'F', age_category: 'U15', team_name: 'Team ENT' });
  });

  it("list an athlete's entries with their races", async () => {
    const meetingId = await freshMeeting();
    const raceId = await addRace(meetingId, { name: 'Boys U15', gender_filter: 'M', age_filter: 'U15', start_time: '09:30' });
    const [ada] = await addAthletes(meetingId, [athlete('Ada', 'A')]);
    await allocateAthlete(raceId, ada);
    const [entry] = await getAthleteRaces(ada);
    expect(entry).toMatchObject({
      race_id: raceId,
      athlete_id: ada,
      name: 'Boys U15',
      distance_km: 3,
      gender_filter: 'M',
      age_filter: 'U15',
      start_time: '09:30',
      sequence_order: 1,
    });
  });
});

describe('getAllAthleteRacesForMeeting', () => {
  it('maps each entered athlete to the first race in programme order, a NULL number first', async () => {
    const meetingId = await freshMeeting();
    const two = await addRace(meetingId, { name: 'Two', sequence_order: 2 });
    const one = await addRace(meetingId, { name: 'One', sequence_order: 1, start_time: '10:00' });
    const oneEarlier = await addRace(meetingId, { name: 'One earlier', sequence_order: 1, start_time: '09:00' });
    const unnumbered = await addRace(meetingId, { name: 'Unnumbered' });
    await updateRace(unnumbered, { name: 'Unnumbered', distance_km: 3, sequence_order: null });
    const [ada, bo, cy, , eve] = await addAthletes(meetingId, [
      athlete('Ada', 'A'),
      athlete('Bo', 'B'),
      athlete('Cy', 'C'),
      athlete('Dee', 'D'),
      athlete('Eve', 'E'),
    ]);
    const otherMeeting = await freshMeeting();
    const elsewhere = await addRace(otherMeeting);
    await allocateAthlete(two, ada);
    await allocateAthlete(one, ada);
    await allocateAthlete(one, bo);
    await allocateAthlete(unnumbered, bo);
    await allocateAthlete(one, cy);
    await allocateAthlete(oneEarlier, cy);
    await allocateAthlete(elsewhere, eve);

    const map = await getAllAthleteRacesForMeeting(meetingId);
    expect([...map.keys()].sort((a, b) => a - b)).toEqual([ada, bo, cy]);
    expect(map.get(ada)).toEqual({
      athlete_id: ada,
      race_id: one,
      name: 'One',
      distance_km: 3,
      gender_filter: null,
      age_filter: null,
      start_time: '10:00',
      sequence_order: 1,
    });
    expect(map.get(bo)?.race_id).toBe(unnumbered);
    expect(map.get(cy)?.race_id).toBe(oneEarlier);
  });

  it('is empty for a meeting without entries', async () => {
    const meetingId = await freshMeeting();
    expect((await getAllAthleteRacesForMeeting(meetingId)).size).toBe(0);
  });
});
