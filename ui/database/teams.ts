import { getDb } from './db';
import type { TeamInput, TeamListRow } from './types';
import { newRowId } from './values';

/** Codes are kept in upper case, so abc and ABC are one code within a meeting. */
function teamCode(team: TeamInput): string {
  if (typeof team.short_code !== 'string') throw new Error('A team needs a short code');
  return team.short_code.toUpperCase();
}

export async function getTeams(meetingId: number): Promise<TeamListRow[]> {
  const db = await getDb();
  return db.select<TeamListRow>(
    `SELECT t.*, (SELECT COUNT(*) FROM athletes a WHERE a.team_id = t.id) AS athlete_count
      FROM teams t WHERE t.meeting_id = ? ORDER BY t.name`,
    [meetingId],
  );
}

export async function createTeam(meetingId: number, team: TeamInput): Promise<number> {
  const code = teamCode(team);
  const db = await getDb();
  const result = await db.execute('INSERT INTO teams (meeting_id, name, short_code) VALUES (?, ?, ?)', [meetingId, team.name, code]);
  return newRowId(result);
}

export async function updateTeam(teamId: number, team: TeamInput): Promise<void> {
  const code = teamCode(team);
  const db = await getDb();
  await db.execute('UPDATE teams SET name = ?, short_code = ? WHERE id = ?', [team.name, code, teamId]);
}

/** Its athletes stay, without a team. */
export async function deleteTeam(teamId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM teams WHERE id = ?', [teamId]);
}
