/**
 * The sign that the interface has finished setting up its database: its set-up statements run one
 * after another, so once the last one has taken effect, all have. The meeting list is no such
 * sign, since "0 meetings" shows while the statements still run. Meant for a fresh file, where
 * every statement of the set-up changes something.
 */
import { SCHEMA_STATEMENTS } from '../../ui/database/schema';

/** A query whose one row has `n` 1 once `statement` has taken effect, else 0. */
export function tookEffectQuery(statement: string): string {
  const column = /^\s*ALTER TABLE (\w+) ADD COLUMN (\w+)/i.exec(statement);
  if (column) return `SELECT count(*) AS n FROM pragma_table_info('${column[1]}') WHERE name = '${column[2]}'`;
  const object = /^\s*CREATE (?:UNIQUE )?(?:TABLE|INDEX) IF NOT EXISTS (\w+)/i.exec(statement);
  if (object) return `SELECT count(*) AS n FROM sqlite_master WHERE name = '${object[1]}'`;
  throw new Error(`cannot tell whether this statement has run: ${statement}`);
}

export const SET_UP_FINISHED = tookEffectQuery(SCHEMA_STATEMENTS[SCHEMA_STATEMENTS.length - 1]);

type Select = (query: string) => Promise<{ n: number }[]>;

/** Asks until the set-up has finished; a failed ask (the file not open yet) is one more try. */
export async function waitForSetUp(select: Select, timeoutMs = 30_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  let last = 'not asked';
  for (;;) {
    try {
      const [row] = await select(SET_UP_FINISHED);
      if (row?.n === 1) return;
      last = 'its last statement has not run';
    } catch (error) {
      last = error instanceof Error ? error.message : String(error);
    }
    if (Date.now() > end) throw new Error(`the database set-up did not finish in ${timeoutMs} ms: ${last}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
