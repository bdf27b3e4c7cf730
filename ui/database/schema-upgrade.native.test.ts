import { describe, expect, it } from 'vitest';
import { invoke } from '../platform/invoke';
import { getDb } from './db';
import { DEFAULT_LABEL_SPEC, getLabelSpec } from './label-spec';
import { getMeetings } from './meetings';
import { getRaces } from './races';
import { SCHEMA_STATEMENTS } from './schema';

// The layout before meetings had a logo or a status, races a programme order, or settings existed.
const FIRST_LAYOUT = SCHEMA_STATEMENTS.slice(0, 19);

describe('a file of an earlier layout', () => {
  it('is brought up to date by the first query, keeping its rows', async () => {
    const db = await invoke('plugin:sql|load', { db: 'sqlite:vexo.db' });
    const run = (query: string, values: unknown[] = []) => invoke('plugin:sql|execute', { db, query, values });
    for (const statement of FIRST_LAYOUT) await run(statement);
    await run("INSERT INTO meetings (name, date, venue) VALUES ('Old Cup', '2019-04-06', 'Moor')");
    await run("INSERT INTO races (meeting_id, name, distance_km) VALUES (1, 'Open', 5)");

    const meetings = await getMeetings();
    expect(meetings.map((m) => [m.name, m.status, m.logo, m.label_cols, m.race_count])).toEqual([['Old Cup', 'active', null, null, 1]]);
    const [race] = await getRaces(meetings[0].id);
    expect([race.name, race.sequence_order]).toEqual(['Open', null]);
    expect(await getLabelSpec(meetings[0].id)).toEqual(DEFAULT_LABEL_SPEC);

    const handle = await getDb();
    const tables = await handle.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'settings'");
    expect(tables).toEqual([{ name: 'settings' }]);
  });
});
