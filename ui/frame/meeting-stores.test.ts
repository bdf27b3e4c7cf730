import { get } from 'svelte/store';
import { expect, it } from 'vitest';
import { meetingActiveRace, meetingActiveView, meetingContext, resetMeetingContext } from './meeting-stores';

it('resetMeetingContext forgets the meeting, its view and its race in that order', () => {
  const race = {
    id: 5,
    meeting_id: 1,
    name: 'U13 Girls',
    distance_km: 2,
    gender_filter: 'F',
    age_filter: 'U13',
    start_time: '09:00',
    status: 'pending' as const,
    sequence_order: 1,
    entry_count: 0,
  };
  meetingContext.set({ id: 1, name: 'M', date: '2025-03-15', venue: 'V', logo: null, athleteCount: 3, raceCount: 1, races: [race] });
  meetingActiveView.set('races');
  meetingActiveRace.set(race);

  const writes: string[] = [];
  const stops = [
    meetingContext.subscribe((v) => writes.push(`context=${v === null ? 'null' : v.id}`)),
    meetingActiveView.subscribe((v) => writes.push(`view=${v}`)),
    meetingActiveRace.subscribe((v) => writes.push(`race=${v === null ? 'null' : v.id}`)),
  ];
  writes.length = 0;
  resetMeetingContext();
  stops.forEach((stop) => stop());

  expect(writes).toEqual(['context=null', 'view=athletes', 'race=null']);
  expect([get(meetingContext), get(meetingActiveView), get(meetingActiveRace)]).toEqual([null, 'athletes', null]);
});
