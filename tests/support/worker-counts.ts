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
 * Chromium), so one worker per two cores: 4 on 8 cores, as Playwright's default gave, and 1 on
 * 2 cores, where its default of 4 made every test several times slower.
 */
export const SCREEN_TEST_WORKERS = Math.max(1, Math.floor(CORES / 2));
