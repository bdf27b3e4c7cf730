import { writable } from 'svelte/store';
import type { RaceListRow } from '../database';

/** The open meeting, as the meeting sidebar shows it. */
export type MeetingContext = {
  id: number;
  name: string;
  date: string;
  venue: string;
  logo: string | null;
  athleteCount?: number | null;
  raceCount?: number | null;
  /** As `getRaces` gives them, in its order. */
  races: RaceListRow[];
};

export type MeetingView = 'athletes' | 'races' | 'import' | 'settings';

export const meetingContext = writable<MeetingContext | null>(null);
export const meetingActiveView = writable<MeetingView>('athletes');
export const meetingActiveRace = writable<RaceListRow | null>(null);

export function resetMeetingContext(): void {
  meetingContext.set(null);
  meetingActiveView.set('athletes');
  meetingActiveRace.set(null);
}
