import { getDb } from './db';
import { updateRow } from './row-update';
import type { TeamInput, TeamListRow, TeamRow } from './types';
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

/** Given the row the form was filled from, writes only what the form changed (see updateRow). */
export async function updateTeam(teamId: number, team: TeamInput, loaded?: TeamRow | null): Promise<void> {
  const code = teamCode(team);
  const db = await getDb();
  await updateRow(db, {
    table: 'teams',
    id: teamId,
    columns: { name: { value: team.name, label: 'name' }, short_code: { value: code, label: 'code' } },
    loaded,
  });
}

/** Its athletes stay, without a team. */
export async function deleteTeam(teamId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM teams WHERE id = ?', [teamId]);
}
