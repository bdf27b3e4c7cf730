// Prints the query that tells when the interface has set up its database, for the benchmarks
// that are not written in TypeScript.
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const path = fileURLToPath(new URL('../../tests/support/set-up-finished.ts', import.meta.url));
console.log((await runnerImport(path, { configFile: false })).module.SET_UP_FINISHED);
