// The host's memory around many distinct large request lines: its resident size when idle, right
// after the lines have been answered, and 2 s later. Each line is a SELECT whose one parameter is
// a distinct text of LINE_BYTES; LINES of them go out over CLIENTS connections at once, one line
// per connection as a workstation sends them. Exits 1 when the host keeps more than 16 MiB over
// its idle figure 2 s after the last answer. Everything stays on 127.0.0.1.
//
//   VEXO_BIN=build/vexo VEXO_HOST_BIND_ADDRESS=127.0.0.1 node bench/lan/large-lines.mjs
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

// BENCH_QUICK=1 (scripts/bench --quick): a small load, only to show that the benchmark still works.
const QUICK = process.env.BENCH_QUICK === '1';
const LINES = QUICK ? 8 : 96;
const LINE_BYTES = (QUICK ? 1 : 8) * 1024 * 1024;
const CLIENTS = QUICK ? 4 : 16;
const KEPT_LIMIT_MIB = 16;

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { freePort } = await load('../../tests/e2e/network/loopback-ports.ts');

const residentMiB = (pid) => Number(/^VmRSS:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Connects, reads the welcome line, sends one request line and answers the response line.
function exchange(port, line) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let received = '';
    let sent = false;
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      received += chunk;
      const lines = received.split('\n');
      if (!sent && lines.length > 1) {
        sent = true;
        received = lines.slice(1).join('\n');
        socket.write(line);
      } else if (sent && lines.length > 1) {
        socket.end();
        resolve(lines[0]);
      }
    });
    socket.on('error', reject);
  });
}

const vexo = await startVexoServer();
try {
  if (process.env.VEXO_HOST_BIND_ADDRESS !== '127.0.0.1') throw new Error('set VEXO_HOST_BIND_ADDRESS=127.0.0.1');
  const port = await freePort();
  await vexo.invoke('start_as_host', { port });
  await sleep(1000);
  const idle = residentMiB(vexo.pid);

  const started = performance.now();
  let next = 0;
  const client = async () => {
    while (next < LINES) {
      const i = next++;
      const pad = String(i)
        .padStart(8, '0')
        .repeat(LINE_BYTES / 8);
      const answer = await exchange(port, JSON.stringify({ sql: 'SELECT length(?) AS n', params: [pad], kind: 'select' }) + '\n');
      if (answer !== `{"success":true,"data":[{"n":${LINE_BYTES}}]}`) throw new Error(`line ${i} answered ${answer.slice(0, 200)}`);
    }
  };
  await Promise.all(Array.from({ length: CLIENTS }, client));
  const seconds = (performance.now() - started) / 1000;
  const answered = residentMiB(vexo.pid);
  await sleep(2000);
  const settled = residentMiB(vexo.pid);

  console.log(`${LINES} lines of ${LINE_BYTES / 1048576} MiB, ${CLIENTS} at once, answered in ${seconds.toFixed(1)} s`);
  console.log(`host resident: idle ${idle.toFixed(0)} MiB, right after ${answered.toFixed(0)} MiB, 2 s later ${settled.toFixed(0)} MiB`);
  if (settled - idle > KEPT_LIMIT_MIB) {
    console.log(`kept ${(settled - idle).toFixed(0)} MiB over idle, more than ${KEPT_LIMIT_MIB} MiB`);
    process.exitCode = 1;
  }
} finally {
  await vexo.stop();
}
