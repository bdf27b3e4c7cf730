/**
 * How many screen tests run side by side, from the cores this process may use:
 * os.availableParallelism() follows the affinity mask (taskset, a CI runner's share), which
 * os.cpus() and so Playwright's own default do not. Vitest's default (one file per core but one)
 * already follows it.
 */
import { availableParallelism } from 'node:os';

const CORES = availableParallelism();

/**
 * A screen test keeps three processes busy at once (the test's worker, its `vexo --serve` and
 * Chromium), so one worker per two cores: 4 on 8 cores, as Playwright's default gave. Never fewer
 * than two: a test spends much of its time waiting on the program's own pace, and on 2 cores one
 * at a time took 40 minutes; Playwright's default of 4 there made every test several times slower.
 */
export const SCREEN_TEST_WORKERS = Math.max(2, Math.floor(CORES / 2));
