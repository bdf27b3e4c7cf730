import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import { allocateAthlete, createAthlete, getAllAthleteRacesForMeeting, getAthletes, getRaces, getTeams } from '../../database';
import { addRace, addTeam, countRows, freshMeeting } from '../../../tests/support/database-fixtures';
import { getDb } from '../../database/db';
import { toasts } from '../../frame/toasts';
import { autoMapColumns } from './column-mapping';
import { buildImportPreview, meetingAthletes, NEW_TEAM, type ImportTeam, type TeamChoice } from './import-preview';
import { parseDelimited } from './parse-delimited';
import { runImport, type ImportProgress } from './run-import';

const seenToasts = new Set<number>();
beforeEach(() => get(toasts).forEach((t) => seenToasts.add(t.id)));

/** The notifications shown since the test began, as "type: text". */
function newToasts(): string[] {
  return get(toasts)
    .filter((t) => !seenToasts.has(t.id))
    .map((t) => `${t.type}: ${t.message}`);
}

async function listedTeams(meetingId: number): Promise<ImportTeam[]> {
  return (await getTeams(meetingId)).map(({ id, name, short_code }) => ({ id, name, short_code }));
}

interface Options {
  choice?: TeamChoice;
  newTeam?: { name: string; short_code: string } | null;
  autoAllocateOnImport?: boolean;
  onProgress?: (progress: ImportProgress) => void;
}

/** Parses, previews and imports a text the way the wizard does. */
async function importText(meetingId: number, text: string, options: Options = {}) {
  const source = parseDelimited(text);
  const mapping = autoMapColumns(source.headers);
  const teams = await listedTeams(meetingId);
  const preview = buildImportPreview(source, mapping, options.choice ?? null, {
    meetingDate: '2025-05-09',
    teams,
    newTeamName: options.newTeam?.name ?? '',
    meetingAthletes: await meetingAthletes(meetingId),
  });
  const races = await getRaces(meetingId);
  const result = await runImport({
    meetingId,
    rows: preview.rows,
    newTeam: options.newTeam ?? null,
    teams,
    newTeamCodes: preview.newTeamCodes,
    races,
    autoAllocateOnImport: options.autoAllocateOnImport ?? true,
    onProgress: options.onProgress,
  });
  return { result, preview, teams };
}

async function athletesByTeam(meetingId: number): Promise<string[]> {
  return (await getAthletes(meetingId)).map((a) => `${a.first_name} ${a.last_name} → ${a.team_code ?? '-'}`);
}

describe('runImport with a team column', () => {
  it('finds listed teams, creates each new team once, and never folds two schools into one team', async () => {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const text = [
      'First,Last,Club',
      'Ann,Lee,hwk',
      'Bo,Ng,Riverside Runners',
      'Cy,Oh,RIVERSIDE  runners',
      'Di,Po,Riverside  Rovers',
      'Ed,Qu,Eastfield Academy',
      'Fi,Ra,HWK Juniors',
    ].join('\n');
    const { result, teams } = await importText(meetingId, text);

    expect(result).toEqual({ imported: 6, skipped: 0 });
    expect((await getTeams(meetingId)).map((t) => [t.name, t.short_code])).toEqual([
      ['Eastfield Academy', 'EASTFI'],
      ['HWK Juniors', 'HWKJUN'],
      ['Riverside  Rovers', 'RIVER2'],
      ['Riverside Runners', 'RIVERS'],
      ['Team HWK', 'HWK'],
    ]);
    expect(teams.map((t) => t.short_code)).toEqual(['HWK', 'RIVERS', 'RIVER2', 'EASTFI', 'HWKJUN']);
    expect(await athletesByTeam(meetingId)).toEqual([
      'Ann Lee → HWK',
      'Bo Ng → RIVERS',
      'Cy Oh → RIVERS',
      'Di Po → RIVER2',
      'Ed Qu → EASTFI',
      'Fi Ra → HWKJUN',
    ]);
    expect(newToasts()).toEqual(['success: Imported 6 athletes']);
  });

  it('skips rows with errors, repeats and taken bibs, and says how many', async () => {
    const meetingId = await freshMeeting();
    const team = await addTeam(meetingId, 'HWK');
    await createAthlete(meetingId, { first_name: 'Old', last_name: 'Hand', team_id: team, bib_number: 7 });
    const text = ['First,Last,Bib,Club', 'Ann,Lee,5,HWK', 'ANN,LEE,6,HWK', ',Ng,8,HWK', 'Bo,Ng,7,HWK', 'Cy,Oh,,'].join('\n');
    const { result } = await importText(meetingId, text);

    expect(result).toEqual({ imported: 1, skipped: 4 });
    expect(await athletesByTeam(meetingId)).toEqual(['Old Hand → HWK', 'Ann Lee → HWK']);
    expect(newToasts()).toEqual(['success: Imported 1 athletes', 'warn: 4 skipped']);
  });

  it('creates a team whose name has a character beyond the first six units, with its rows', async () => {
    const meetingId = await freshMeeting();
    const { result } = await importText(meetingId, 'First,Last,Team\nMałgorzata,Παπαδόπουλος,Abcde🦁 Lions\nАнна,Иванова,Abcde🦁 Lions');
    expect(result).toEqual({ imported: 2, skipped: 0 });
    expect(await athletesByTeam(meetingId)).toEqual(['Małgorzata Παπαδόπουλος → ABCDE🦁', 'Анна Иванова → ABCDE🦁']);
  });

  it('reports its progress once a batch is stored, up to every ready row', async () => {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const seen: ImportProgress[] = [];
    await importText(meetingId, 'First,Last,Club\nAnn,Lee,HWK\nBo,Ng,\nCy,Oh,HWK\nDi,Po,HWK', {
      onProgress: (progress) => seen.push(progress),
    });
    expect(seen).toEqual([0, 3].map((done) => ({ done, total: 3 })));
  });
});

describe('runImport with the team step', () => {
  it('creates the new team first, and keeps it when none of its athletes can be added', async () => {
    const meetingId = await freshMeeting();
    const team = await addTeam(meetingId, 'HWK');
    await createAthlete(meetingId, { first_name: 'Old', last_name: 'Hand', team_id: team, bib_number: 1 });
    const { result, teams } = await importText(meetingId, 'First,Last,Bib\nAnn,Lee,1\nBo,Ng,1', {
      choice: NEW_TEAM,
      newTeam: { name: 'Westville Wolves', short_code: 'wwo' },
    });

    expect(result).toEqual({ imported: 0, skipped: 2 });
    const created = (await getTeams(meetingId)).find((t) => t.short_code === 'WWO');
    expect(created).toMatchObject({ name: 'Westville Wolves', athlete_count: 0 });
    expect(teams.at(-1)).toEqual({ id: created!.id, name: 'Westville Wolves', short_code: 'WWO' });
    expect(newToasts()).toEqual(['success: Imported 0 athletes', 'warn: 2 skipped']);
  });

  it('puts every athlete into the chosen existing team', async () => {
    const meetingId = await freshMeeting();
    const team = await addTeam(meetingId, 'RAC');
    const { result } = await importText(meetingId, 'First,Last\nAnn,Lee\nBo,Ng', { choice: team });
    expect(result).toEqual({ imported: 2, skipped: 0 });
    expect(await athletesByTeam(meetingId)).toEqual(['Ann Lee → RAC', 'Bo Ng → RAC']);
  });

  it('fails as a whole when the new team cannot be created, adding nothing', async () => {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const { result } = await importText(meetingId, 'First,Last\nAnn,Lee', {
      choice: NEW_TEAM,
      newTeam: { name: 'Hawks again', short_code: 'hwk' },
    });
    expect(result).toBeNull();
    expect(newToasts()).toEqual(['error: Import failed: UNIQUE constraint failed: teams.meeting_id, teams.short_code']);
    expect(await countRows('athletes WHERE meeting_id = ?', [meetingId])).toBe(0);
  });
});

describe('runImport run again, and over a failing database', () => {
  const children = (count: number) =>
    [
      'First,Last,DOB,Club',
      ...Array.from({ length: count }, (_, i) => `Child${i},Murphy${'x'.repeat(i % 7)},2013-0${(i % 9) + 1}-1${i % 10},HWK`),
    ].join('\n');

  it('stores each athlete once when a file that was partly imported is imported again', async () => {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const whole = children(60);
    // What an import killed at row 25 left behind.
    await importText(meetingId, whole.split('\n').slice(0, 26).join('\n'));

    const { result, preview } = await importText(meetingId, whole);
    expect(preview).toMatchObject({ ready: 35, alreadyInMeeting: 25, duplicates: 0 });
    expect(result).toEqual({ imported: 35, skipped: 25 });
    expect(await countRows('athletes WHERE meeting_id = ?', [meetingId])).toBe(60);
    expect(await countRows('(SELECT DISTINCT first_name, last_name FROM athletes WHERE meeting_id = ?)', [meetingId])).toBe(60);
  });

  it('stops at the first row the database cannot store, and says where and how many were stored', async () => {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const db = await getDb();
    const [{ page_count }] = await db.select<{ page_count: number }>('PRAGMA page_count');
    // The file may not grow: a disk that is full, for this connection only.
    await db.execute(`PRAGMA max_page_count = ${page_count}`);
    let outcome;
    try {
      outcome = await importText(meetingId, children(2000), { autoAllocateOnImport: false });
    } finally {
      await db.execute('PRAGMA max_page_count = 4294967294');
    }
    const stored = await countRows('athletes WHERE meeting_id = ?', [meetingId]);
    expect(stored).toBeLessThan(2000);
    const stopped = `Import stopped at row ${stored + 1}: database or disk is full — ${stored} athletes were stored`;
    expect(outcome.result).toEqual({ imported: stored, skipped: 2000 - stored, stopped });
    expect(newToasts()).toEqual([`error: ${stopped}`]);
  });
});

describe('automatic allocation on import', () => {
  async function meetingWithRaces() {
    const meetingId = await freshMeeting();
    await addTeam(meetingId, 'HWK');
    const girls = await addRace(meetingId, { name: 'Girls U13', gender_filter: 'F', age_filter: 'U13' });
    const boys = await addRace(meetingId, { name: 'Boys U13', gender_filter: 'M', age_filter: 'U13' });
    const open = await addRace(meetingId, { name: 'Open', age_filter: 'U13, Senior' });
    return { meetingId, girls, boys, open };
  }

  const TEXT = [
    'First,Last,Gender,DOB,Club',
    'Ann,Lee,F,2013-01-20,HWK', // girls U13 and open: ambiguous
    'Bo,Ng,M,2000-02-02,HWK', // Senior: open only
    'Cy,Oh,,2000-02-02,HWK', // no gender, Senior: open only
    'Di,Po,,2013-01-20,HWK', // no gender, U13: open only
    'Ed,Qu,M,,HWK', // no category: no race admits him
  ].join('\n');

  it('enters each athlete into its single matching race, from the category of its date of birth', async () => {
    const { meetingId, open } = await meetingWithRaces();
    const { result } = await importText(meetingId, TEXT);
    expect(result).toEqual({ imported: 5, skipped: 0 });

    const entries = await getAllAthleteRacesForMeeting(meetingId);
    const raceOf = Object.fromEntries((await getAthletes(meetingId)).map((a) => [a.first_name, entries.get(a.id)?.race_id ?? null]));
    expect(raceOf).toEqual({ Ann: null, Bo: open, Cy: open, Di: open, Ed: null });
  });

  it('enters, when the file is imported again, the athletes an import cut short stored without their race', async () => {
    const { meetingId, open } = await meetingWithRaces();
    const team = (await getTeams(meetingId))[0].id;
    // What a program killed between storing Bo and entering him left behind; Cy was entered.
    const bo = await createAthlete(meetingId, { first_name: 'Bo', last_name: 'Ng', team_id: team, gender: 'M', dob: '2000-02-02' });
    const cy = await createAthlete(meetingId, { first_name: 'Cy', last_name: 'Oh', team_id: team, dob: '2000-02-02' });
    await allocateAthlete(open, cy);

    const { result, preview } = await importText(meetingId, TEXT);
    expect(preview).toMatchObject({ ready: 3, alreadyInMeeting: 2 });
    expect(result).toEqual({ imported: 3, skipped: 2 });
    const entries = await getAllAthleteRacesForMeeting(meetingId);
    expect(entries.get(bo)?.race_id).toBe(open);
    expect(await countRows('race_entries WHERE athlete_id IN (?, ?)', [bo, cy])).toBe(2);
  });

  it('enters nobody while it is off', async () => {
    const { meetingId } = await meetingWithRaces();
    await importText(meetingId, TEXT, { autoAllocateOnImport: false });
    expect(await countRows('race_entries e JOIN races r ON r.id = e.race_id WHERE r.meeting_id = ?', [meetingId])).toBe(0);
  });
});
