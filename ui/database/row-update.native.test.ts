import { describe, expect, it } from 'vitest';
import { addRace, addTeam, athlete, freshMeeting } from '../../tests/support/database-fixtures';
import { createAthlete, getAthletes, updateAthlete } from './athletes';
import { deleteMeeting, getMeeting, updateMeeting } from './meetings';
import { getRace, setRaceStatus, updateRace } from './races';
import { ChangedElsewhereError } from './row-update';
import { getTeams, updateTeam } from './teams';
import type { MeetingRow } from './types';

const formOf = (row: MeetingRow) => ({ name: row.name, date: row.date, venue: row.venue, notes: row.notes ?? '', logo: row.logo ?? '' });

/** Two stations' forms, both filled from the meeting as it was before either saved. */
async function twoForms(): Promise<{ id: number; loaded: MeetingRow }> {
  const id = await freshMeeting();
  const loaded = await getMeeting(id);
  if (!loaded) throw new Error('the meeting was not stored');
  return { id, loaded };
}

describe('an edit saved from a form', () => {
  it('keeps what another station saved meanwhile in other fields', async () => {
    const { id, loaded } = await twoForms();
    await updateMeeting(id, { ...formOf(loaded), venue: 'Oak Park' }, loaded);
    await updateMeeting(id, { ...formOf(loaded), notes: 'Bring spikes' }, loaded);
    expect(await getMeeting(id)).toMatchObject({ venue: 'Oak Park', notes: 'Bring spikes', name: loaded.name });
  });

  it('is refused, naming the field, when another station changed that field meanwhile', async () => {
    const { id, loaded } = await twoForms();
    await updateMeeting(id, { ...formOf(loaded), venue: 'Oak Park' }, loaded);
    const second = updateMeeting(id, { ...formOf(loaded), venue: 'Fernhill', notes: 'Cold' }, loaded);
    await expect(second).rejects.toThrow(new ChangedElsewhereError('Changed at another station since you opened it: venue — open it again'));
    // Nothing of the refused edit is written, not even its other field.
    expect(await getMeeting(id)).toMatchObject({ venue: 'Oak Park', notes: '' });
  });

  it('is refused when another station deleted the row meanwhile', async () => {
    const { id, loaded } = await twoForms();
    await deleteMeeting(id);
    await expect(updateMeeting(id, { ...formOf(loaded), venue: 'Oak Park' }, loaded)).rejects.toThrow(
      'Deleted at another station since you opened it — nothing was saved',
    );
  });

  it('writes nothing when nothing was changed, and a field emptied as it showed empty counts as unchanged', async () => {
    const { id, loaded } = await twoForms();
    await updateMeeting(id, { ...formOf(loaded), venue: 'Oak Park' }, loaded);
    // The form shows a missing logo as an empty field; saving it unchanged writes no logo and no time stamp.
    await updateMeeting(id, formOf(loaded), loaded);
    expect(await getMeeting(id)).toMatchObject({ venue: 'Oak Park', logo: null });
  });

  it('of a race started meanwhile at another station leaves the race running', async () => {
    const meetingId = await freshMeeting();
    const raceId = await addRace(meetingId, { name: 'U13 Girls' });
    const loaded = await getRace(raceId);
    if (!loaded) throw new Error('the race was not stored');
    await setRaceStatus(raceId, 'active');
    await updateRace(raceId, { ...loaded, name: 'U13 Girls 2 km' }, loaded);
    expect(await getRace(raceId)).toMatchObject({ name: 'U13 Girls 2 km', status: 'active' });
  });

  it('of a team or an athlete follows the same rule', async () => {
    const meetingId = await freshMeeting();
    const teamId = await addTeam(meetingId, 'RVR');
    const [team] = await getTeams(meetingId);
    await updateTeam(teamId, { name: 'Riverside', short_code: 'RVR' }, team);
    await expect(updateTeam(teamId, { name: 'Riverside Runners', short_code: 'riv' }, team)).rejects.toThrow(
      'Changed at another station since you opened it: name — open it again',
    );
    expect((await getTeams(meetingId))[0]).toMatchObject({ name: 'Riverside', short_code: 'RVR' });

    const athleteId = await createAthlete(meetingId, athlete('Ada', 'Byrne', { team_id: teamId, bib_number: 7 }));
    const [loaded] = await getAthletes(meetingId);
    await updateAthlete(athleteId, { ...loaded, bib_number: 8 }, loaded);
    await updateAthlete(athleteId, { ...loaded, first_name: 'Adaline' }, loaded);
    expect((await getAthletes(meetingId))[0]).toMatchObject({ first_name: 'Adaline', bib_number: 8 });
    await expect(updateAthlete(athleteId, { ...loaded, bib_number: 9, team_id: null }, loaded)).rejects.toThrow(
      'Changed at another station since you opened it: bib — open it again',
    );
  });

  it('without the row it was filled from writes every field, as a whole record', async () => {
    const { id, loaded } = await twoForms();
    await updateMeeting(id, { ...formOf(loaded), notes: 'Cold' }, loaded);
    await updateMeeting(id, { name: loaded.name, date: loaded.date, venue: 'Oak Park' });
    expect(await getMeeting(id)).toMatchObject({ venue: 'Oak Park', notes: null });
  });
});
