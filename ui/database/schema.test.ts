import { describe, expect, it } from 'vitest';
import { initSchema, SCHEMA_STATEMENTS } from './schema';
import type { ExecuteResult, QueryHandle } from './types';

/** Records every statement and fails the ones the test picks, with the text SQLite would give. */
function recordingHandle(fails: (sql: string) => string | null): QueryHandle & { ran: string[] } {
  const ran: string[] = [];
  return {
    ran,
    async select() {
      return [];
    },
    async execute(sql: string): Promise<ExecuteResult> {
      ran.push(sql);
      const failure = fails(sql);
      if (failure) throw new Error(failure);
      return { lastInsertId: 0, rowsAffected: 0 };
    },
    async executeBatch() {
      throw new Error('the schema is set up one statement at a time');
    },
  };
}

describe('initSchema', () => {
  it('runs every statement, tables and columns before the indexes that use them', async () => {
    const db = recordingHandle(() => null);
    await initSchema(db);
    expect(db.ran).toEqual(SCHEMA_STATEMENTS);
    expect(db.ran).toHaveLength(35);
    expect(db.ran.slice(0, 4)).toEqual(['PRAGMA journal_mode=WAL', 'PRAGMA foreign_keys=ON', 'PRAGMA cache_size=-8000', 'PRAGMA temp_store=MEMORY']);
    const position = (fragment: string) => db.ran.findIndex((sql) => sql.includes(fragment));
    expect(position('ADD COLUMN sequence_order')).toBeLessThan(position('idx_races_meeting_seq'));
    expect(position('TABLE IF NOT EXISTS settings')).toBeLessThan(position('idx_settings_key'));
    expect(db.ran.filter((sql) => sql.startsWith('ALTER TABLE'))).toHaveLength(13);
    expect(db.ran.filter((sql) => sql.startsWith('CREATE INDEX IF NOT EXISTS'))).toHaveLength(11);
  });

  it('goes on past failing column additions, whatever their cause', async () => {
    const db = recordingHandle((sql) => (sql.startsWith('ALTER') ? (sql.includes('logo') ? 'disk I/O error' : 'duplicate column name') : null));
    await expect(initSchema(db)).resolves.toBeUndefined();
    expect(db.ran).toEqual(SCHEMA_STATEMENTS);
  });

  it('stops at the first other failure with its text, after running what came before', async () => {
    const db = recordingHandle((sql) => (sql.includes('TABLE IF NOT EXISTS races') ? 'attempt to write a readonly database' : null));
    await expect(initSchema(db)).rejects.toThrow(new Error('attempt to write a readonly database'));
    expect(db.ran).toEqual(SCHEMA_STATEMENTS.slice(0, 8));
  });
});
