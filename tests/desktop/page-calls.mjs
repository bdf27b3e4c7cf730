// Calls through the page's own door to the native side, as the interface makes them, from a
// WebKitWebDriver session.
import { assert } from './harness.mjs';

const MEETING_FILE = 'sqlite:vexo.db';

// Answers { ok: true, value } or { ok: false, error } with the program's text.
export const call = (driver, cmd, args = {}) =>
  driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.__VEXO_INVOKE__(cmd, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
    cmd,
    args,
  );

// Statements on the meeting file through the session that `currentDriver` answers: `sql` answers
// the last inserted row id and `select` the rows; a refused statement fails with its text.
export function meetingFile(currentDriver) {
  const run = async (operation, query, values) => {
    const answer = await call(currentDriver(), `plugin:sql|${operation}`, { db: MEETING_FILE, query, values });
    assert.equal(answer.ok, true, answer.error);
    return answer.value;
  };
  return {
    sql: async (query, values = []) => (await run('execute', query, values))[1],
    select: (query, values = []) => run('select', query, values),
  };
}
