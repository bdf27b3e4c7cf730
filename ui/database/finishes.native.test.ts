import { describe, expect, it } from 'vitest';
import { addFinishPlace, assignAthleteToPlace, clearRaceFinishes, getFinishes, removeLastFinish, setFinishTime, updateFinish } from './finishes';
import { addAthletes, addRace, addTeam, athlete, freshMeeting } from '../../tests/support/database-fixtures';

async function raceWithRunners() {
  const meetingId = await freshMeeting();
  const raceId = await addRace(meetingId);
  const teamId = await addTeam(meetingId, 'FIN');
  const [ada, bo] = await addAthletes(meetingId, [
    athlete('Ada', 'Quill', { team_id: teamId, gender: 'F', age_category: 'U15', bib_number: 11 }),
    athlete('Bo', 'Reed', { bib_number: 12 }),
  ]);
  return { raceId, ada, bo };
}

describe('finishes', () => {
  it('add places with their defaults, listed by place with athlete and team, NULL for an empty place', async () => {
    const { raceId, ada } = await raceWithRunners();
    await addFinishPlace(raceId, 2);
    await addFinishPlace(raceId, 1, ada);
    const rows = await getFinishes(raceId);
    expect(rows.map((r) => [r.place, r.athlete_id, r.finish_time, r.time_source, r.dnf, r.dns, r.dsq])).toEqual([
      [1, ada, null, 'manual', 0, 0, 0],
      [2, null, null, 'manual', 0, 0, 0],
    ]);
    expect(rows[0]).toMatchObject({
      first_name: 'Ada',
      last_name: 'Quill',
      bib_number: 11,
      gender: 'F',
      age_category: 'U15',
      team_name: 'Team FIN',
      team_code: 'FIN',
    });
    expect(rows[1]).toMatchObject({ first_name: null, bib_number: null, team_name: null, team_code: null });
  });

  it('leave an existing place as it is when it is added again', async () => {
    const { raceId, ada, bo } = await raceWithRunners();
    await expect(addFinishPlace(raceId, 1, ada)).resolves.toBe(true);
    await setFinishTime(raceId, 1, '12:34.5', 'scan');
    await expect(addFinishPlace(raceId, 1, bo)).resolves.toBe(false);
    const [row] = await getFinishes(raceId);
    expect([row.athlete_id, row.finish_time, row.time_source]).toEqual([ada, '12:34.5', 'scan']);
  });

  it('take an athlete and a time for a place, the source manual unless given', async () => {
    const { raceId, bo } = await raceWithRunners();
    await addFinishPlace(raceId, 1);
    await assignAthleteToPlace(raceId, 1, bo);
    await setFinishTime(raceId, 1, ' 9:59 ');
    const [row] = await getFinishes(raceId);
    expect([row.athlete_id, row.finish_time, row.time_source]).toEqual([bo, ' 9:59 ', 'manual']);
    await expect(setFinishTime(raceId, 1, '9:59', 'stopwatch' as 'manual')).rejects.toThrow(/CHECK constraint failed/);
  });

  it('are updated whole, flags set from any non-empty value', async () => {
    const { raceId, ada } = await raceWithRunners();
    await addFinishPlace(raceId, 1, ada);
    const [{ id }] = await getFinishes(raceId);
    await updateFinish(id, { athlete_id: ada, finish_time: '15:00', time_source: 'electronic', dnf: true, dns: 0, dsq: 1 });
    let [row] = await getFinishes(raceId);
    expect([row.athlete_id, row.finish_time, row.time_source, row.dnf, row.dns, row.dsq]).toEqual([ada, '15:00', 'electronic', 1, 0, 1]);
    await updateFinish(id, {});
    [row] = await getFinishes(raceId);
    expect([row.athlete_id, row.finish_time, row.time_source, row.dnf, row.dns, row.dsq]).toEqual([null, null, 'manual', 0, 0, 0]);
  });

  it('lose their last place only while no later place has been stored', async () => {
    const { raceId } = await raceWithRunners();
    await addFinishPlace(raceId, 1);
    await addFinishPlace(raceId, 2);
    const [first, second] = await getFinishes(raceId);
    await expect(removeLastFinish(first.id, raceId, first.place)).resolves.toBe(false);
    await expect(removeLastFinish(second.id, raceId, second.place)).resolves.toBe(true);
    await expect(removeLastFinish(second.id, raceId, second.place)).resolves.toBe(false);
    expect((await getFinishes(raceId)).map((r) => r.place)).toEqual([1]);
  });

  it('are cleared for one race only', async () => {
    const first = await raceWithRunners();
    const second = await raceWithRunners();
    await addFinishPlace(first.raceId, 1);
    await addFinishPlace(second.raceId, 1);
    await clearRaceFinishes(first.raceId);
    expect(await getFinishes(first.raceId)).toEqual([]);
    expect(await getFinishes(second.raceId)).toHaveLength(1);
  });
});
