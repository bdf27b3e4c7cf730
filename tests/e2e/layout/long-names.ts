/**
 * A realistic meeting whose user texts are as long as people make them: an 80-character venue,
 * long team and race names, a 40-character unbroken surname and one 10,000-character name.
 * Written straight into the program's database; the page must have made its first query.
 */
import { expect, type Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { enter, insertAthlete, insertMeeting, insertRace, insertTeam, reopen, sql } from '../support/app-data';

export const MEETING_NAME = 'Western Province Inter-Schools Cross Country Championships, Winter League Round 3';
export const VENUE = 'Coetzenburg Athletics Stadium and the Jonkershoek Forest Trail Park Stellenbosch';
export const UNBROKEN = 'Wolfeschlegelsteinhausenbergerdorffvoral';
export const HUGE = 'Q'.repeat(10_000);
export const LONG_TEAM = 'Bishops Diocesan College Preparatory School Harriers and Trail Running Club';
export const LONG_RACE = 'Senior Men and Women Open Championship Race including the Veterans Categories';

// A 2 × 1 PNG: the meeting's logo.
export const LOGO = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGNgYPj/n4GBgQEADfwB/4bqJfoAAAAASUVORK5CYII=';

export type LongMeeting = { meetingId: number; archivedId: number; raceId: number; teamId: number };

export async function seedLongMeeting(vexo: VexoServer, options: { logo?: boolean } = {}): Promise<LongMeeting> {
  expect(VENUE).toHaveLength(80);
  expect(UNBROKEN).toHaveLength(40);
  const meetingId = await insertMeeting(vexo, {
    name: MEETING_NAME,
    date: '2025-06-14',
    venue: VENUE,
    logo: options.logo === false ? null : LOGO,
  });
  await insertMeeting(vexo, { name: 'Spring XC', date: '2025-03-15', venue: 'Riverside Fields' });
  const archivedId = await insertMeeting(vexo, {
    name: `${UNBROKEN}${UNBROKEN} Invitational`,
    date: '2024-06-01',
    venue: VENUE,
    status: 'archived',
  });

  const teamId = await insertTeam(vexo, meetingId, LONG_TEAM, 'BDCPS');
  const otherTeam = await insertTeam(vexo, meetingId, `${UNBROKEN}Academy`, 'WOLF');
  const raceId = await insertRace(vexo, meetingId, { name: LONG_RACE, distance_km: 8, start_time: '09:00', status: 'active', sequence_order: 1 });
  const juniors = await insertRace(vexo, meetingId, { name: 'Girls U13', distance_km: 3, start_time: '10:15', sequence_order: 2 });
  for (const [i, name] of ['Boys U13', 'Girls U15', 'Boys U15', 'Girls U17', 'Boys U17', `${UNBROKEN} Memorial Mile`].entries()) {
    await insertRace(vexo, meetingId, { name, distance_km: 4, start_time: `1${i}:45`, sequence_order: i + 3 });
  }

  const runners: { first: string; last: string; team: number | null; cat: string; gender: string }[] = [
    { first: 'Thandiwe', last: UNBROKEN, team: teamId, cat: 'SEN', gender: 'F' },
    { first: 'Anna-Marie Elizabeth Christina', last: 'van der Westhuizen-Oppenheimer', team: teamId, cat: 'VET', gender: 'F' },
    { first: 'Sipho', last: 'Mokoena', team: teamId, cat: 'SEN', gender: 'M' },
    { first: HUGE, last: HUGE, team: otherTeam, cat: 'SEN', gender: 'M' },
    { first: 'Lerato', last: 'Dlamini', team: otherTeam, cat: 'U13', gender: 'F' },
    { first: 'Zoe', last: `${UNBROKEN}${UNBROKEN}`, team: null, cat: 'SEN', gender: 'F' },
  ];
  const finishers: number[] = [];
  for (const [i, r] of runners.entries()) {
    const id = await insertAthlete(vexo, meetingId, {
      first: r.first,
      last: r.last,
      teamId: r.team,
      gender: r.gender,
      cat: r.cat,
      bib: 101 + i,
      dob: '2008-02-29',
    });
    await enter(vexo, r.cat === 'U13' ? juniors : raceId, id);
    if (r.cat !== 'U13') finishers.push(id);
  }
  // Every finisher a place and a time, and one place still without an athlete.
  for (const [i, id] of [...finishers, null].entries()) {
    await sql(vexo, 'INSERT INTO finishes (race_id, place, athlete_id, finish_time) VALUES (?, ?, ?, ?)', [
      raceId,
      i + 1,
      id,
      id === null ? null : `28:${String(10 + i).padStart(2, '0')}`,
    ]);
  }
  return { meetingId, archivedId, raceId, teamId };
}

/** Opens the meeting's set-up page on its athletes and waits for the teams to show. */
export async function openSetup(page: Page, vexo: VexoServer, meetingId: number): Promise<void> {
  await reopen(page, vexo, `/meeting/${meetingId}`);
  await expect(page.getByTitle('Back to all meetings')).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
}
