import {
  ChangedElsewhereError,
  getAllAthleteRacesForMeeting,
  getAthletes,
  getMeeting,
  getRaces,
  getTeams,
  type AthleteListRow,
  type FirstEntryRow,
  type MeetingRow,
  type RaceListRow,
  type TeamListRow,
} from '../../database';
import type { ConfirmRequest } from '../../frame/ConfirmDialog.svelte';
import { meetingContext } from '../../frame/meeting-stores';
import { toastError } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { defaultMeetingSettings, loadMeetingSettings, type AllocationSettings } from './meeting-settings';

/** Athletes without a team are listed under this entry; it is never stored. */
export const UNASSIGNED_TEAM = { id: '__unassigned__', name: '· Unassigned', short_code: '?' } as const;

export type SelectedTeamId = number | typeof UNASSIGNED_TEAM.id;

const MEETING_RETRY_MS = 300;

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** What the set-up page holds while it is open: the meeting, its lists and its settings. */
export class MeetingSetup {
  readonly id: number;
  meeting = $state<MeetingRow | null>(null);
  teams = $state<TeamListRow[]>([]);
  athletes = $state<AthleteListRow[]>([]);
  races = $state<RaceListRow[]>([]);
  entries = $state<Map<number, FirstEntryRow>>(new Map());
  allocation = $state<AllocationSettings>(defaultMeetingSettings().allocation);
  results = $state(defaultMeetingSettings().results);
  loading = $state(true);
  selectedTeamId = $state<SelectedTeamId | null>(null);
  /** Athlete ids, in the order they were ticked. */
  selection = $state<number[]>([]);

  /** Shows a confirmation; set by the page, which owns the one dialog. */
  confirm: (request: ConfirmRequest) => void = () => {};

  readonly unassigned = $derived(this.athletes.filter((athlete) => athlete.team_id === null));
  readonly selectedTeam = $derived.by(() => {
    if (this.selectedTeamId === UNASSIGNED_TEAM.id) return UNASSIGNED_TEAM;
    return this.teams.find((team) => team.id === this.selectedTeamId) ?? null;
  });
  readonly shownAthletes = $derived.by(() => {
    const team = this.selectedTeam;
    if (!team) return [];
    if (team.id === UNASSIGNED_TEAM.id) return this.unassigned;
    return this.athletes.filter((athlete) => athlete.team_id === team.id);
  });
  /** The selected team's id for a new athlete: none for the pseudo team. */
  readonly selectedRealTeamId = $derived(typeof this.selectedTeamId === 'number' ? this.selectedTeamId : null);

  constructor(id: number) {
    this.id = id;
  }

  selectTeam(id: SelectedTeamId | null): void {
    this.selectedTeamId = id;
    this.selection = [];
  }

  async load(): Promise<void> {
    try {
      let meeting = await getMeeting(this.id);
      if (!meeting) {
        // A meeting created a moment ago may not be readable yet through a host.
        await wait(MEETING_RETRY_MS);
        meeting = await getMeeting(this.id);
      }
      this.meeting = meeting;
      if (!meeting) return;
      const [teams, athletes, races] = await Promise.all([getTeams(this.id), getAthletes(this.id), getRaces(this.id)]);
      this.teams = teams;
      this.athletes = athletes;
      this.races = races;
      if (teams.length > 0 && this.selectedTeamId === null) this.selectTeam(teams[0].id);
      const [entries, settings] = await Promise.all([getAllAthleteRacesForMeeting(this.id), loadMeetingSettings(this.id)]);
      this.entries = entries;
      this.allocation = settings.allocation;
      this.results = settings.results;
      meetingContext.set({
        id: meeting.id,
        name: meeting.name,
        date: meeting.date,
        venue: meeting.venue,
        logo: meeting.logo ?? null,
        athleteCount: athletes.length,
        raceCount: races.length,
        races,
      });
    } catch (error) {
      toastError(`Load error: ${errorText(error)}`);
    } finally {
      this.loading = false;
    }
  }

  /** Keeps the sidebar's counts and races in step with the lists, once it shows this meeting. */
  syncContext(): void {
    const athleteCount = this.athletes.length;
    const races = $state.snapshot(this.races);
    meetingContext.update((context) => (context && context.id === this.id ? { ...context, athleteCount, raceCount: races.length, races } : context));
  }

  async reloadTeams(): Promise<void> {
    this.teams = await getTeams(this.id);
  }

  async reloadAthletes(): Promise<void> {
    this.athletes = await getAthletes(this.id);
  }

  async reloadRaces(): Promise<void> {
    this.races = await getRaces(this.id);
  }

  async reloadEntries(): Promise<void> {
    this.entries = await getAllAthleteRacesForMeeting(this.id);
  }
}

/**
 * Runs one action of the page; a failure is shown with its message and stops the action there.
 * An edit refused because another station changed the row reloads what it showed, so that the
 * form opened again starts from what the other station saved.
 */
export async function reportFailure(action: () => Promise<unknown>, reloadEdited?: () => Promise<void>): Promise<void> {
  try {
    await action();
  } catch (error) {
    toastError(errorText(error));
    if (error instanceof ChangedElsewhereError) await reloadEdited?.();
  }
}
