// A small runner for the desktop checks: named checks in order, each passing or failing with its
// reason, and one closing line "N passed, N failed".
import assert from 'node:assert/strict';

export { assert };

const checks = [];

export function check(name, body) {
  checks.push({ name, body });
}

export async function runChecks() {
  let passed = 0;
  let failed = 0;
  for (const { name, body } of checks) {
    try {
      await body();
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').join('\n     ')}`);
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until `probe` returns something other than undefined, or fails after `ms`.
export async function eventually(probe, { ms = 5000, what = 'the condition' } = {}) {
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
