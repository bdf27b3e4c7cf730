// Sums the suites' reports into one line "N passed, N failed". A suite that exited non-zero
// without reporting a failure (it crashed, or ran nothing) counts as one failure.
// usage: node test-summary.mjs <results folder>
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), 'utf8') : null);

const counters = {
  // The type check is one check: it passes only with no error and no warning.
  types: () => ({ passed: read('types.exit')?.trim() === '0' ? 1 : 0, failed: 0 }),
  native() {
    const xml = read('native.xml');
    if (!xml) return null;
    const suite = xml.match(/<testsuite\b[^>]*>/)?.[0] ?? '';
    const attr = (k) => Number(suite.match(new RegExp(`\\b${k}="(\\d+)"`))?.[1] ?? 0);
    const failed = attr('failures') + attr('errors');
    return { passed: attr('tests') - failed - attr('skipped') - attr('disabled'), failed };
  },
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
  desktop() {
    const text = read('desktop.txt');
    const m = text?.match(/^(\d+) passed, (\d+) failed$/m);
    return m ? { passed: Number(m[1]), failed: Number(m[2]) } : null;
  },
};

let passed = 0;
let failed = 0;
for (const [suite, count] of Object.entries(counters)) {
  const exit = Number(read(`${suite}.exit`) ?? 1);
  const c = count() ?? { passed: 0, failed: 0 };
  if (exit !== 0 && c.failed === 0) c.failed = 1;
  console.log(`${suite}: ${c.passed} passed, ${c.failed} failed`);
  passed += c.passed;
  failed += c.failed;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
