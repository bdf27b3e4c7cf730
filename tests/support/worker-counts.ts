/**
 * How many tests run side by side, from the cores this process may use: os.availableParallelism()
 * follows the affinity mask (taskset, a CI runner's share), which os.cpus() and so the runners'
 * own defaults in part do not.
 */
import { availableParallelism } from 'node:os';

const CORES = availableParallelism();

/**
 * A screen test keeps three processes busy at once (the test's worker, its `vexo --serve` and
 * Chromium), so one worker per two cores: as many as on a large machine, and on two cores one,
 * where two would make every test slower than its waits allow.
 */
export const SCREEN_TEST_WORKERS = Math.max(1, Math.floor(CORES / 2));

/** An interface test file is one Node thread (and at most one quiet `vexo --serve`); the main thread transforms the files. */
export const INTERFACE_TEST_WORKERS = Math.max(1, CORES - 1);
