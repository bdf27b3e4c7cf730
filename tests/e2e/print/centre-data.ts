/** The meeting the print centre tests share: two teams, eight athletes, three races. */
import type { VexoServer } from '../../support/vexo-server';
import { enterMany, insertAthlete, insertMeeting, insertRace, insertTeam, type AthleteFields } from './print-data';

export type Centre = { meetingId: number; teams: { beta: number; alpha: number }; athletes: Map<string, number>; races: Map<string, number> };

export async function seedCentre(vexo: VexoServer): Promise<Centre> {
  const meetingId = await insertMeeting(vexo, { name: 'Spring XC', date: '2025-03-15', venue: 'Riverside Fields' });
  // Beta is created first; the labels still put Alpha first.
  const beta = await insertTeam(vexo, meetingId, 'Beta Harriers', 'BET');
  const alpha = await insertTeam(vexo, meetingId, 'Alpha Club', 'ALP');
  const rows: AthleteFields[] = [
    { first: 'Ama', last: 'Adams', teamId: beta, gender: 'F', cat: 'U11', bib: 1 },
    { first: 'Nia', last: 'Botha', teamId: null, gender: 'F', cat: 'U13', bib: 2 },
    { first: 'Zac', last: 'Cole', teamId: alpha, gender: 'M', cat: 'U11', bib: 3 },
    { first: 'Lia', last: 'Dube', teamId: alpha, gender: 'F', cat: 'U15', bib: 4 },
    { first: 'Ann', last: 'Evans', teamId: alpha, gender: 'F', cat: 'U13', bib: 42 },
    { first: 'Eve', last: 'Fox', teamId: beta, gender: 'F', cat: 'U13', bib: 6, dob: '2013-05-09' },
    { first: 'Kim', last: 'Gray', teamId: beta, gender: 'M', cat: 'U13', bib: 7 },
    { first: 'Sol', last: 'Hart', teamId: null, gender: 'M', cat: 'U15', bib: 8 },
  ];
  const athletes = new Map<string, number>();
  for (const row of rows) athletes.set(row.last, await insertAthlete(vexo, meetingId, row));

  const races = new Map<string, number>();
  races.set(
    'Boys U15',
    await insertRace(vexo, meetingId, {
      name: 'Boys U15',
      distance_km: 4,
      gender_filter: 'M',
      age_filter: 'U15',
      start_time: '10:00',
      sequence_order: 2,
    }),
  );
  races.set(
    'Girls U11/U13',
    await insertRace(vexo, meetingId, {
      name: 'Girls U11/U13',
      distance_km: 2.5,
      gender_filter: 'F',
      age_filter: 'U11, U13',
      start_time: '09:00',
      sequence_order: 1,
    }),
  );
  races.set('Open 3km', await insertRace(vexo, meetingId, { name: 'Open 3km', distance_km: 3, start_time: null, sequence_order: null }));
  // Only Adams is entered in the girls' race: the race filter goes by the race's filters, not its entries.
  await enterMany(vexo, races.get('Girls U11/U13')!, [athletes.get('Adams')!]);
  await enterMany(vexo, races.get('Open 3km')!, [...athletes.values()]);
  return { meetingId, teams: { beta, alpha }, athletes, races };
}
