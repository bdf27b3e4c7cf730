/** Test data for the frame and meeting specs; the shared writers live in ../support/app-data. */
import type { VexoServer } from '../../support/vexo-server';
import { insertAthlete as insertAthleteRow } from '../support/app-data';

export { count, insertMeeting, insertRace, reopen, sql, whenReady } from '../support/app-data';

/** An athlete "<firstName> Runner": these tests only count athletes. */
export function insertAthlete(vexo: VexoServer, meetingId: number, firstName: string, teamId: number | null = null): Promise<number> {
  return insertAthleteRow(vexo, meetingId, { first: firstName, last: 'Runner', teamId });
}

/** The local calendar date `days` from today, as YYYY-MM-DD (the browser runs in this time zone). */
export function localDate(days = 0): string {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** DD/MM/YYYY, as the meeting cards show a stored date. */
export function dmy(iso: string): string {
  const [y, m, d] = iso.split('-');
  return `${d}/${m}/${y}`;
}
