/**
 * Starts the program's browser front-end, `vexo --serve`, for one test (or one test file).
 *
 *   import { startVexoServer } from '../support/vexo-server';
 *   const server = await startVexoServer();
 *   await server.invoke('plugin:sql|load', { db: 'sqlite:vexo.db' });   // → 'sqlite:vexo.db'
 *   await server.stop();
 *
 * - The binary is $VEXO_BIN, else <repo>/build/vexo. To test a build of your own:
 *   VEXO_BIN=<your build folder>/vexo npx vitest run …   (or npx playwright test …)
 * - Every server gets a fresh temporary folder of its own: XDG_CONFIG_HOME=<folder>/config,
 *   HOME=<folder>/home and TMPDIR=<folder>/tmp (where picked files are stored). The database
 *   "vexo.db" lies in `appDir` (<configDir>/org.brackenfold.vexo). stop() removes the folder.
 *   VEXO_HOST_BIND_ADDRESS=127.0.0.1, so a host it starts is reachable from this machine only.
 * - The server listens on a free port of 127.0.0.1. `url` is the line it printed
 *   (http://127.0.0.1:<port>/#key=<key, percent-encoded>); `urlFor('/some/path')` gives the same
 *   key for another start path. The page drops the key from its address once read, so a new
 *   navigation must carry it again (page.goto(server.urlFor(path)); a reload loses it).
 * - invoke() posts a call from Node like the page does and answers the value, or rejects with
 *   Error(<the program's text>), exactly like window.__VEXO_INVOKE__ in the page.
 * - post() sends a raw request (key added unless `key: null`), for tests of refusals.
 * - stderr() is everything the program has written to standard error so far (diagnostics).
 * - `smallDisk` puts the configuration folder on a small filesystem of its own, which `disk` then
 *   fills, frees and makes read-only or writable (tests/support/small-disk.ts); `configDir` and
 *   `appDir` then reach the files through the program's process, so read them while it runs.
 * - The process never outlives the test run: it is started under `setpriv --pdeathsig`, so the
 *   kernel ends it when the starting process dies, and any server still running when Node exits
 *   is killed and its folder removed.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SmallDisk, smallDiskCommand, type SmallDiskOptions } from './small-disk';

export const APP_IDENTIFIER = 'org.brackenfold.vexo';
const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const LISTENING = /^http:\/\/127\.0\.0\.1:(\d+)\/#key=(\S+)$/;
const START_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 5_000;
const STDERR_KEEP = 1 << 20;

export interface StartOptions {
  /** The program to run; default $VEXO_BIN, else <repo>/build/vexo. */
  bin?: string;
  /** Extra environment for the program (added after the fresh folders); undefined takes a variable away. */
  env?: Record<string, string | undefined>;
  /** Called with the empty application folder before the program starts, e.g. to lay a file there. */
  prepare?: (appDir: string) => void;
  /** The configuration folder on a small filesystem of its own (tests/support/small-disk.ts; needs root). */
  smallDisk?: SmallDiskOptions;
  /** The port to listen on; default a free one the program picks. */
  port?: number;
  /** A command the program runs under, e.g. `ip netns exec <namespace>` (tests/support/venue-network.ts). */
  launcher?: string[];
}

export interface PostOptions {
  body?: BodyInit;
  headers?: Record<string, string>;
  /** The key to present; default the server's own, null for none. */
  key?: string | null;
}

export interface VexoServer {
  url: string;
  origin: string;
  port: number;
  /** The program's process id (setpriv becomes the program, keeping its id). */
  pid: number;
  key: string;
  /** XDG_CONFIG_HOME of the program, as this process reaches it. */
  configDir: string;
  /** The application's configuration folder, where "vexo.db" lies, as this process reaches it. */
  appDir: string;
  /** The small filesystem that holds the configuration folder, when one was asked for. */
  disk: SmallDisk | null;
  /** The address that opens the interface at `path` with the key. */
  urlFor(path: string): string;
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  post(path: string, options?: PostOptions): Promise<Response>;
  stderr(): string;
  stop(): Promise<void>;
}

const running = new Set<{ child: ChildProcess; folder: string }>();
let exitHookInstalled = false;

function installExitHook(): void {
  if (exitHookInstalled) return;
  exitHookInstalled = true;
  process.once('exit', () => {
    for (const { child, folder } of running) {
      child.kill('SIGKILL');
      rmSync(folder, { recursive: true, force: true });
    }
  });
}

function command(bin: string, port: number, launcher: string[]): [string, string[]] {
  const args = ['--serve', '--port', String(port)];
  // The kernel ends the server when the thread that started it dies, even on SIGKILL.
  const [file, ...rest] = [...launcher, ...(existsSync('/usr/bin/setpriv') ? ['/usr/bin/setpriv', '--pdeathsig', 'SIGTERM'] : []), bin, ...args];
  return [file, rest];
}

export async function startVexoServer(options: StartOptions = {}): Promise<VexoServer> {
  const bin = options.bin ?? process.env.VEXO_BIN ?? join(REPO, 'build', 'vexo');
  if (!existsSync(bin)) throw new Error(`vexo not found at ${bin}: build it, or point VEXO_BIN at it`);
  const folder = mkdtempSync(join(tmpdir(), 'vexo-server-'));
  const configDir = join(folder, 'config');
  const home = join(folder, 'home');
  const tmp = join(folder, 'tmp');
  for (const dir of [configDir, home, tmp]) mkdirSync(dir);
  if (options.prepare) {
    mkdirSync(join(configDir, APP_IDENTIFIER));
    options.prepare(join(configDir, APP_IDENTIFIER));
  }

  installExitHook();
  const [program, programArgs] = command(bin, options.port ?? 0, options.launcher ?? []);
  const [file, args] = options.smallDisk ? smallDiskCommand(configDir, options.smallDisk, program, programArgs) : [program, programArgs];
  const child = spawn(file, args, {
    // A host started by a test listens on loopback only.
    env: {
      ...process.env,
      XDG_CONFIG_HOME: configDir,
      HOME: home,
      TMPDIR: tmp,
      VEXO_HOST_BIND_ADDRESS: '127.0.0.1',
      ...options.env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const entry = { child, folder };
  running.add(entry);

  let stderr = '';
  child.stderr!.setEncoding('utf8');
  child.stderr!.on('data', (chunk: string) => {
    stderr = (stderr + chunk).slice(-STDERR_KEEP);
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));

  const cleanUp = () => {
    running.delete(entry);
    rmSync(folder, { recursive: true, force: true });
  };

  let line: string;
  try {
    line = await firstLine(child, () => stderr);
  } catch (error) {
    child.kill('SIGKILL');
    await exited;
    cleanUp();
    throw error;
  }
  const [, port, encodedKey] = LISTENING.exec(line)!;
  const origin = `http://127.0.0.1:${port}`;
  const key = decodeURIComponent(encodedKey);

  const post = (path: string, { body, headers = {}, key: given = key }: PostOptions = {}) =>
    fetch(origin + path, {
      method: 'POST',
      body,
      headers: { ...(given === null ? {} : { 'X-Vexo-Key': given }), ...headers },
    });

  let stopping: Promise<void> | undefined;
  const disk = options.smallDisk ? new SmallDisk(child.pid!, configDir) : null;
  const reachedConfigDir = disk ? disk.path : configDir;
  return {
    url: line,
    origin,
    port: Number(port),
    pid: child.pid!,
    key,
    configDir: reachedConfigDir,
    appDir: join(reachedConfigDir, APP_IDENTIFIER),
    disk,
    urlFor: (path) => `${origin}${path.startsWith('/') ? path : '/' + path}#key=${encodeURIComponent(key)}`,
    async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      const response = await post('/invoke', {
        body: JSON.stringify({ cmd, args }),
        headers: { 'Content-Type': 'application/json' },
      });
      const text = await response.text();
      let answer: { ok: boolean; value?: unknown; error?: string };
      try {
        answer = JSON.parse(text);
      } catch {
        throw new Error(`vexo answered ${response.status}: ${text}`);
      }
      if (!answer.ok) throw new Error(answer.error);
      return answer.value as T;
    },
    post,
    stderr: () => stderr,
    stop() {
      stopping ??= (async () => {
        if (child.exitCode === null && child.signalCode === null) {
          child.kill('SIGTERM');
          const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
          await exited;
          clearTimeout(timer);
        }
        cleanUp();
      })();
      return stopping;
    },
  };
}

function firstLine(child: ChildProcess, stderr: () => string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    let buffered = '';
    const fail = (why: string) => {
      clearTimeout(timer);
      child.stdout!.off('data', onData);
      child.off('exit', onExit);
      const text = stderr().trim();
      reject(new Error(`vexo --serve ${why}${text ? `; standard error:\n${text}` : ''}`));
    };
    const onData = (chunk: string) => {
      buffered += chunk;
      const end = buffered.indexOf('\n');
      if (end < 0) return;
      const line = buffered.slice(0, end);
      if (!LISTENING.test(line)) return fail(`printed an unexpected first line: ${JSON.stringify(line)}`);
      clearTimeout(timer);
      child.stdout!.off('data', onData);
      child.off('exit', onExit);
      // Keep draining standard output so the program never blocks on a full pipe.
      child.stdout!.resume();
      resolveLine(line);
    };
    const onExit = (code: number | null, signal: string | null) => fail(`ended (${signal ?? `exit code ${code}`}) before it listened`);
    const timer = setTimeout(() => fail(`did not listen within ${START_TIMEOUT_MS} ms`), START_TIMEOUT_MS);
    child.stdout!.setEncoding('utf8');
    child.stdout!.on('data', onData);
    child.once('exit', onExit);
  });
}
