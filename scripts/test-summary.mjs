// Sums the suites' reports into one line "N passed, N failed". A suite that exited non-zero
// without reporting a failure (it crashed, or ran nothing) counts as one failure.
// usage: node test-summary.mjs <results folder>
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), 'utf8') : null);

const counters = {
  // The formatting and type checks are one check each: the type check passes only with no error
  // and no warning.
  format: () => oneCheck('format'),
  types: () => oneCheck('types'),
  native: () => junit('native.xml'),
  vitest() {
    const json = read('vitest.json');
    if (!json) return null;
    const r = JSON.parse(json);
    return { passed: r.numPassedTests, failed: r.numFailedTests + (r.numFailedTestSuites ?? 0) };
  },
  playwright() {
    const json = read('playwright.json');
    if (!json) return null;
    const s = JSON.parse(json).stats;
    return { passed: s.expected + s.flaky, failed: s.unexpected };
  },
  // The desktop runs each end with their own line.
  desktop() {
    const lines = [...(read('desktop.txt') ?? '').matchAll(/^(\d+) passed, (\d+) failed$/gm)];
    if (lines.length === 0) return null;
    return lines.reduce((sum, m) => ({ passed: sum.passed + Number(m[1]), failed: sum.failed + Number(m[2]) }), { passed: 0, failed: 0 });
  },
  // Each benchmark counts once: passed when it ran to its figures.
  bench() {
    const line = [...(read('bench.txt') ?? '').matchAll(/^(\d+) passed, (\d+) failed$/gm)].at(-1);
    return line ? { passed: Number(line[1]), failed: Number(line[2]) } : null;
  },
  // The native tests under the sanitizers: run by CI after the others (.ci/run), not by scripts/test.
  sanitizers: () => junit('sanitizers.xml'),
};
const optional = new Set(['sanitizers']);

function oneCheck(name) {
  return { passed: read(`${name}.exit`)?.trim() === '0' ? 1 : 0, failed: 0 };
}

function junit(name) {
  const xml = read(name);
  if (!xml) return null;
  const suite = xml.match(/<testsuite\b[^>]*>/)?.[0] ?? '';
  const attr = (k) => Number(suite.match(new RegExp(`\\b${k}="(\\d+)"`))?.[1] ?? 0);
  const failed = attr('failures') + attr('errors');
  return { passed: attr('tests') - failed - attr('skipped') - attr('disabled'), failed };
}

let passed = 0;
let failed = 0;
for (const [suite, count] of Object.entries(counters)) {
  if (optional.has(suite) && read(`${suite}.exit`) === null) continue;
  const exit = Number(read(`${suite}.exit`) ?? 1);
  const c = count() ?? { passed: 0, failed: 0 };
  if (exit !== 0 && c.failed === 0) c.failed = 1;
  console.log(`${suite}: ${c.passed} passed, ${c.failed} failed`);
  passed += c.passed;
  failed += c.failed;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
