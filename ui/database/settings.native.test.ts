import { describe, expect, it } from 'vitest';
import { getDb } from './db';
import { clearMeetingLabelSpec, DEFAULT_LABEL_SPEC, getLabelSpec, saveGlobalLabelSpec, saveMeetingLabelSpec } from './label-spec';
import { getMeetingResultsSettings, saveMeetingResultsSettings } from './results-settings';
import { getSetting, SETTING_KEYS, setSetting } from './settings';
import { freshMeeting } from '../../tests/support/database-fixtures';

async function storedValue(key: string): Promise<unknown> {
  const db = await getDb();
  const rows = await db.select<{ value: string | null }>('SELECT value FROM settings WHERE key = ?', [key]);
  return rows.length === 0 ? undefined : rows[0].value;
}

async function storeRaw(key: string, value: string | null): Promise<void> {
  const db = await getDb();
  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [key, value]);
}

// Runs first, while the file holds no settings at all.
describe('a new database', () => {
  it('answers the defaults everywhere', async () => {
    expect(await getSetting(SETTING_KEYS.NETWORK_HOST_PORT, 5900)).toBe(5900);
    expect(await getSetting('never.stored')).toBeNull();
    expect(await getLabelSpec()).toEqual(DEFAULT_LABEL_SPEC);
    expect(await getMeetingResultsSettings(await freshMeeting())).toEqual({
      pointsSystem: 'low',
      teamScorers: 5,
      medalBands: [
        { from: 1, to: 1, medal: 'gold' },
        { from: 2, to: 2, medal: 'silver' },
        { from: 3, to: 3, medal: 'bronze' },
      ],
    });
  });
});

describe('settings', () => {
  it.each([
    ['a text', SETTING_KEYS.NETWORK_MODE, 'workstation', '"workstation"'],
    ['a flag', SETTING_KEYS.SKIP_PRINT_DIALOG, true, 'true'],
    ['a number', SETTING_KEYS.NETWORK_HOST_PORT, 5901, '5901'],
    ['a record', 'test.record', { a: [1, 'two'] }, '{"a":[1,"two"]}'],
    ['null', 'test.null', null, 'null'],
    ['a text with quotes', SETTING_KEYS.DEFAULT_PRINTER, 'Desk "B"\\2', '"Desk \\"B\\"\\\\2"'],
  ])('store %s as JSON text and read it back decoded', async (_, key, value, json) => {
    await setSetting(key, value);
    expect(await storedValue(key)).toBe(json);
    expect(await getSetting(key, 'default')).toEqual(value);
  });

  it('keep one row per key with the last value', async () => {
    await setSetting('test.twice', 1);
    await setSetting('test.twice', 2);
    const db = await getDb();
    expect(await db.select("SELECT value FROM settings WHERE key = 'test.twice'")).toEqual([{ value: '2' }]);
  });

  it.each([
    ['a word that is not JSON', 'host', 'host'],
    ['a broken record', '{"a":', '{"a":'],
    ['a SQL NULL', null, null],
  ])('read %s stored by hand as %j', async (_, raw, read) => {
    await storeRaw('test.raw', raw);
    expect(await getSetting('test.raw', 'default')).toBe(read);
  });
});

describe('label specification', () => {
  it('keeps the global one in ten settings and lets a meeting override single fields, 0 included', async () => {
    const global = { ...DEFAULT_LABEL_SPEC, label_cols: 4, label_gap_v_mm: 2.5 };
    await saveGlobalLabelSpec(global);
    expect(await storedValue('label.label_cols')).toBe('4');
    expect(await getLabelSpec()).toEqual(global);
    expect(await getLabelSpec(0)).toEqual(global);

    const meetingId = await freshMeeting();
    expect(await getLabelSpec(meetingId)).toEqual(global);
    const db = await getDb();
    await db.execute('UPDATE meetings SET label_cols = 3, label_margin_top_mm = 0 WHERE id = ?', [meetingId]);
    expect(await getLabelSpec(meetingId)).toEqual({ ...global, label_cols: 3, label_margin_top_mm: 0 });

    await clearMeetingLabelSpec(meetingId);
    expect(await getLabelSpec(meetingId)).toEqual(global);
    expect(await getLabelSpec(987654)).toEqual(global);
    await saveGlobalLabelSpec({ ...DEFAULT_LABEL_SPEC });
  });

  it("stores a meeting's whole label specification, clearing the fields a partial record lacks", async () => {
    const meetingId = await freshMeeting();
    const own = { ...DEFAULT_LABEL_SPEC, label_width_mm: 70, label_rows: 8 };
    await saveMeetingLabelSpec(meetingId, own);
    const db = await getDb();
    const [row] = await db.select<Record<string, unknown>>('SELECT * FROM meetings WHERE id = ?', [meetingId]);
    expect(row).toMatchObject(own);

    await saveMeetingLabelSpec(meetingId, { label_cols: 1 });
    const [partial] = await db.select<Record<string, unknown>>('SELECT * FROM meetings WHERE id = ?', [meetingId]);
    expect([partial.label_cols, partial.label_width_mm, partial.label_rows]).toEqual([1, null, null]);
    expect(partial.updated_at).toBe(row.updated_at);
  });
});

describe('results settings', () => {
  it('round-trip, with the bands stored as a JSON string holding the list', async () => {
    const meetingId = await freshMeeting();
    const settings = { pointsSystem: 'high' as const, teamScorers: 7, medalBands: [{ from: 1, to: 3, medal: 'gold' as const }] };
    await saveMeetingResultsSettings(meetingId, settings);
    expect(await getMeetingResultsSettings(meetingId)).toEqual(settings);
    expect(await storedValue(`meeting.${meetingId}.medal_bands`)).toBe('"[{\\"from\\":1,\\"to\\":3,\\"medal\\":\\"gold\\"}]"');
    expect(await storedValue(`meeting.${meetingId}.points_system`)).toBe('"high"');
  });

  it('read an empty band list as no medals and a count stored as text as a number', async () => {
    const meetingId = await freshMeeting();
    await saveMeetingResultsSettings(meetingId, { pointsSystem: 'low', teamScorers: 4, medalBands: [] });
    await storeRaw(`meeting.${meetingId}.team_scorers`, '"7"');
    expect(await getMeetingResultsSettings(meetingId)).toEqual({ pointsSystem: 'low', teamScorers: 7, medalBands: [] });
  });

  it("fail with the JSON reader's text when the stored bands are broken", async () => {
    const meetingId = await freshMeeting();
    await storeRaw(`meeting.${meetingId}.medal_bands`, JSON.stringify('[{"from":'));
    const failure = getMeetingResultsSettings(meetingId);
    await expect(failure).rejects.toBeInstanceOf(SyntaxError);
    await expect(failure).rejects.toThrow(/JSON/);
  });
});
