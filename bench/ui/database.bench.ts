/**
 * The meeting database through the real SQL bridge of `vexo --serve`.
 *
 *   VEXO_BIN=build/vexo npx vitest bench --run --project unit bench/ui/database.bench.ts
 *
 * Targets: 1,000 athletes created one by one under 1.5 s; listing a meeting of 5,000 athletes
 * under 100 ms (median); allocating 2,000 athletes over 12 races under 3 s.
 *
 * Each figure has its floor beside it in the same group, so the summary gives their ratio: the
 * same rows written or read by bare statements through the same bridge.
 */
import '../../tests/support/native-bridge-setup';
import { bench, describe } from 'vitest';
import { AGE_CATEGORIES, autoAllocateMeeting, createAthlete, createMeeting, createRace, getAthletes, getDb } from '../../ui/database';

const RACE_GENDERS = ['M', 'F'] as const;

let meetingCount = 0;
const newMeeting = () => createMeeting({ name: `Bench ${++meetingCount}`, date: '2025-05-17', venue: 'Bench' });

/** Fills a meeting quickly, many rows to a statement; only the measured step goes row by row. */
async function fillMeeting(meetingId: number, athletes: number): Promise<void> {
  const db = await getDb();
  const batch = 500;
  for (let start = 0; start < athletes; start += batch) {
    const count = Math.min(batch, athletes - start);
    const values: unknown[] = [];
    for (let i = start; i < start + count; i += 1) {
      values.push(meetingId, `First${i}`, `Last${(i * 7919) % athletes}`, RACE_GENDERS[i % 2], AGE_CATEGORIES[i % 6], i + 1);
    }
    await db.execute(
      `INSERT INTO athletes (meeting_id, first_name, last_name, gender, age_category, bib_number) VALUES ${Array(count)
        .fill('(?, ?, ?, ?, ?, ?)')
        .join(', ')}`,
      values,
    );
  }
}

/** Twelve races, one per gender and youth category: every athlete has exactly one match. */
async function addRaces(meetingId: number): Promise<void> {
  for (const gender of RACE_GENDERS) {
    for (const category of AGE_CATEGORIES.slice(0, 6)) {
      await createRace(meetingId, { name: `${gender} ${category}`, distance_km: 3, gender_filter: gender, age_filter: category });
    }
  }
}

/** Prepared once, before the first measured run of the task that needs it. */
function once<T>(prepare: () => Promise<T>): () => Promise<T> {
  let prepared: Promise<T> | undefined;
  return () => (prepared ??= prepare());
}

const listedMeeting = once(async () => {
  const meetingId = await newMeeting();
  await fillMeeting(meetingId, 5000);
  return meetingId;
});

const allocationMeeting = once(async () => {
  const meetingId = await newMeeting();
  await fillMeeting(meetingId, 2000);
  await addRaces(meetingId);
  return meetingId;
});

let listed = 0;
let allocated = 0;

// BENCH_QUICK=1 (scripts/bench --quick): one run of each, only to show that the benchmark still works.
const QUICK = process.env.BENCH_QUICK === '1';
const ONCE = { iterations: QUICK ? 1 : 3, time: 0, warmupIterations: 0, warmupTime: 0 };

describe('1,000 athletes, one by one', () => {
  bench(
    'createAthlete × 1,000',
    async () => {
      const meetingId = await newMeeting();
      for (let i = 0; i < 1000; i += 1) {
        await createAthlete(meetingId, { first_name: `F${i}`, last_name: `L${i}`, gender: 'F', age_category: 'U13' });
      }
    },
    ONCE,
  );

  bench(
    'floor: INSERT × 1,000',
    async () => {
      const meetingId = await newMeeting();
      const db = await getDb();
      for (let i = 0; i < 1000; i += 1) {
        await db.execute('INSERT INTO athletes (meeting_id, first_name, last_name, gender, age_category) VALUES (?, ?, ?, ?, ?)', [
          meetingId,
          `F${i}`,
          `L${i}`,
          'F',
          'U13',
        ]);
      }
    },
    ONCE,
  );
});

describe('a meeting of 5,000 athletes listed', () => {
  const LISTED = {
    iterations: QUICK ? 3 : 30,
    time: 0,
    warmupIterations: 2,
    setup: async () => {
      listed = await listedMeeting();
    },
  };

  bench(
    'getAthletes',
    async () => {
      const rows = await getAthletes(listed);
      if (rows.length !== 5000) throw new Error(`listed ${rows.length} athletes`);
    },
    LISTED,
  );

  bench(
    'floor: SELECT * of its athletes',
    async () => {
      const db = await getDb();
      const rows = await db.select('SELECT * FROM athletes WHERE meeting_id = ?', [listed]);
      if (rows.length !== 5000) throw new Error(`listed ${rows.length} athletes`);
    },
    LISTED,
  );
});

describe('2,000 athletes allocated over 12 races', () => {
  const ALLOCATED = {
    ...ONCE,
    setup: async () => {
      allocated = await allocationMeeting();
    },
  };
  // Undoing the previous run's entries is one statement, a few milliseconds of the figure.
  const undo = async () => {
    const db = await getDb();
    await db.execute('DELETE FROM race_entries WHERE race_id IN (SELECT id FROM races WHERE meeting_id = ?)', [allocated]);
  };

  bench(
    'autoAllocateMeeting',
    async () => {
      await undo();
      const counts = await autoAllocateMeeting(allocated);
      if (counts.allocated !== 2000) throw new Error(`allocated ${JSON.stringify(counts)}`);
    },
    ALLOCATED,
  );

  bench(
    'floor: one INSERT … SELECT of the same entries',
    async () => {
      await undo();
      const db = await getDb();
      const result = await db.execute(
        `INSERT INTO race_entries (race_id, athlete_id)
          SELECT r.id, a.id FROM athletes a JOIN races r ON r.meeting_id = a.meeting_id
           AND r.gender_filter = a.gender AND r.age_filter = a.age_category WHERE a.meeting_id = ?`,
        [allocated],
      );
      if (result.rowsAffected !== 2000) throw new Error(`allocated ${result.rowsAffected}`);
    },
    ALLOCATED,
  );
});
