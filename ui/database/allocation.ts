import { getDb } from './db';
import { allocateAthlete } from './entries';
import { findMatchingRace } from './rules';
import type { AthleteRow, RaceRow } from './types';

export interface AllocationCounts {
  allocated: number;
  skipped_ambiguous: number;
  skipped_no_match: number;
  skipped_already: number;
}

/**
 * Enters every athlete of the meeting who is in none of its races into the single race that
 * admits them, judged by the stored gender and category.
 */
export async function autoAllocateMeeting(meetingId: number): Promise<AllocationCounts> {
  const db = await getDb();
  const athletes = await db.select<AthleteRow>('SELECT * FROM athletes WHERE meeting_id = ?', [meetingId]);
  const races = await db.select<RaceRow>('SELECT * FROM races WHERE meeting_id = ? ORDER BY sequence_order, start_time, name', [meetingId]);
  const enteredRows = await db.select<{ athlete_id: number }>(
    `SELECT DISTINCT e.athlete_id FROM race_entries e JOIN races r ON r.id = e.race_id WHERE r.meeting_id = ?`,
    [meetingId],
  );
  const entered = new Set(enteredRows.map((row) => row.athlete_id));

  const counts: AllocationCounts = { allocated: 0, skipped_ambiguous: 0, skipped_no_match: 0, skipped_already: 0 };
  for (const athlete of athletes) {
    if (entered.has(athlete.id)) {
      counts.skipped_already += 1;
      continue;
    }
    const match = findMatchingRace(athlete, races);
    if (!match) {
      counts.skipped_no_match += 1;
    } else if (!match.race) {
      counts.skipped_ambiguous += 1;
    } else {
      await allocateAthlete(match.race.id, athlete.id);
      counts.allocated += 1;
    }
  }
  return counts;
}
