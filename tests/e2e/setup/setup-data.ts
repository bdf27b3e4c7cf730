/**
 * Meetings, teams, athletes and races for the set-up tests, written straight into the program's
 * database through the SQL bridge, and the set-up page opened on them.
 */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { insertAthlete, insertMeeting, insertRace, reopen, select, whenReady } from '../support/app-data';

export { insertTeam as addTeam, select, sql } from '../support/app-data';

export async function newMeeting(page: Page, vexo: VexoServer, date = '2025-05-09'): Promise<number> {
  await whenReady(page, vexo);
  return insertMeeting(vexo, { name: 'Hillcrest XC', date, venue: 'Hillcrest Park' });
}

type AthleteFields = {
  team?: number | null;
  gender?: string | null;
  category?: string | null;
  bib?: number | null;
  dob?: string | null;
};

export function addAthlete(vexo: VexoServer, meetingId: number, first: string, last: string, f: AthleteFields = {}): Promise<number> {
  return insertAthlete(vexo, meetingId, { first, last, teamId: f.team, gender: f.gender, cat: f.category, bib: f.bib, dob: f.dob });
}

type RaceFields = { gender?: string | null; ages?: string | null; sequence?: number | null; distance?: number };

export function addRace(vexo: VexoServer, meetingId: number, name: string, f: RaceFields = {}): Promise<number> {
  return insertRace(vexo, meetingId, {
    name,
    distance_km: f.distance,
    gender_filter: f.gender,
    age_filter: f.ages,
    sequence_order: f.sequence,
  });
}

/** Opens the set-up page of the meeting and waits for its load to end. */
export async function openSetup(page: Page, vexo: VexoServer, meetingId: number): Promise<void> {
  await reopen(page, vexo, `/meeting/${meetingId}`);
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
}

/** The athletes of the meeting as "First Last → CODE [race name]". */
export async function athleteSummary(vexo: VexoServer, meetingId: number): Promise<string[]> {
  const rows = await select<{ line: string }>(
    vexo,
    `SELECT a.first_name || ' ' || a.last_name || ' → ' || COALESCE(t.short_code, '-') || ' [' ||
        COALESCE((SELECT GROUP_CONCAT(r.name, '+') FROM race_entries e JOIN races r ON r.id = e.race_id
                  WHERE e.athlete_id = a.id), '') || ']' AS line
      FROM athletes a LEFT JOIN teams t ON t.id = a.team_id
      WHERE a.meeting_id = ? ORDER BY a.id`,
    [meetingId],
  );
  return rows.map((row) => row.line);
}

export const toast = (page: Page, text: string) => page.getByRole('status').filter({ hasText: text });

/** A team's entry in the teams panel, found by the name it shows. */
export const teamEntry = (page: Page, name: string) => page.getByRole('region', { name: 'Teams' }).getByText(name, { exact: true });
