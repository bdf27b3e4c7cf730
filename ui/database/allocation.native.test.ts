import { describe, expect, it } from 'vitest';
import { autoAllocateMeeting } from './allocation';
import { allocateAthlete, getAllAthleteRacesForMeeting } from './entries';
import { addAthletes, addRace, athlete, freshMeeting } from '../../tests/support/database-fixtures';

describe('autoAllocateMeeting', () => {
  it('sorts every athlete into exactly one of the four counts, and a second run enters nobody new', async () => {
    const meetingId = await freshMeeting();
    const girls = await addRace(meetingId, { name: 'Girls', gender_filter: 'F', age_filter: 'U13, U15' });
    const boys = await addRace(meetingId, { name: 'Boys', gender_filter: 'M', age_filter: 'U13,U15' });
    const open = await addRace(meetingId, { name: 'Open U17', age_filter: 'U17' });
    const ids = await addAthletes(meetingId, [
      athlete('Entered', 'One', { gender: 'F', age_category: 'U13' }),
      athlete('Entered', 'Two', { gender: 'M', age_category: 'U13' }),
      athlete('Entered', 'Three'),
      athlete('Girl', 'U13', { gender: 'F', age_category: 'U13' }),
      athlete('Girl', 'U15', { gender: 'F', age_category: 'U15' }),
      athlete('Boy', 'U15', { gender: 'M', age_category: 'U15' }),
      athlete('Other', 'U17', { gender: 'X', age_category: 'U17' }),
      athlete('Ungendered', 'U17', { age_category: 'U17' }),
      athlete('Both', 'Ways', { gender: 'F', age_category: 'U17' }),
      athlete('No', 'Category', { gender: 'F' }),
    ]);
    await allocateAthlete(girls, ids[0]);
    await allocateAthlete(girls, ids[1]);
    await allocateAthlete(open, ids[2]);
    // A second race admitting U17 girls makes that one athlete ambiguous.
    await addRace(meetingId, { name: 'Girls U17', gender_filter: 'F', age_filter: 'U17' });

    expect(await autoAllocateMeeting(meetingId)).toEqual({
      allocated: 5,
      skipped_ambiguous: 1,
      skipped_no_match: 1,
      skipped_already: 3,
    });
    const entries = await getAllAthleteRacesForMeeting(meetingId);
    expect(ids.slice(3, 8).map((id) => entries.get(id)?.race_id)).toEqual([girls, girls, boys, open, open]);
    expect(entries.has(ids[8])).toBe(false);
    expect(entries.has(ids[9])).toBe(false);

    expect(await autoAllocateMeeting(meetingId)).toEqual({
      allocated: 0,
      skipped_ambiguous: 1,
      skipped_no_match: 1,
      skipped_already: 8,
    });
  });

  it('counts everyone as without a match when the meeting has no races', async () => {
    const meetingId = await freshMeeting();
    await addAthletes(meetingId, [athlete('A', 'One'), athlete('B', 'Two')]);
    expect(await autoAllocateMeeting(meetingId)).toEqual({
      allocated: 0,
      skipped_ambiguous: 0,
      skipped_no_match: 2,
      skipped_already: 0,
    });
  });
});
