// A small runner for the desktop checks: named checks in order, each passing or failing with its
// reason, and one closing line "N passed, N failed".
import assert from 'node:assert/strict';

export { assert };

const checks = [];

// A check that has not ended after `ms` fails, so that one stuck call cannot hold up the suite.
export function check(name, body, { ms = 120_000 } = {}) {
  checks.push({ name, body, ms });
}

function withinLimit(body, ms) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the check did not end within ${ms / 1000} s`)), ms);
  });
  return Promise.race([Promise.resolve().then(body), limit]).finally(() => clearTimeout(timer));
}

export async function runChecks() {
  let passed = 0;
  let failed = 0;
  for (const { name, body, ms } of checks) {
    try {
      await withinLimit(body, ms);
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(
        `FAIL ${name}\n     ${String(error?.stack ?? error)
          .split('\n')
          .join('\n     ')}`,
      );
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until `probe` returns something other than undefined, or fails after `ms`: a limit for a
// state that never comes, long enough that a loaded machine only takes longer to reach it.
export async function eventually(probe, { ms = 20_000, what = 'the condition' } = {}) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(50);
  }
}
