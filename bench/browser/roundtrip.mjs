// Round trips through the browser front-end (`vexo --serve`): loopback HTTP, the router, the
// command table or the SQL bridge, and back; measured from a lean Node client (the server's own
// cost) and from the page in Chromium (what the interface sees).
//
//   VEXO_BIN=build/vexo node bench/browser/roundtrip.mjs
//
// For each call: median and p99 over 10,000 sequential calls, then calls/s with 100 in flight.
// The floors, measured the same way in the same run: a bare loopback HTTP server of Node's that
// answers every POST at once with a fixed body, and (for the page, whose calls travel on a
// WebSocket) a bare WebSocket on the same server that sends every message straight back.
import { createHash } from 'node:crypto';
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { runnerImport } from 'vite';

// BENCH_QUICK=1 (scripts/bench --quick): a small load, only to show that the benchmark still works.
const QUICK = process.env.BENCH_QUICK === '1';
const SEQUENTIAL = QUICK ? 500 : 10_000;
const WARM_UP = QUICK ? 50 : 500;
const IN_FLIGHT = 100;
const CONCURRENT_TOTAL = QUICK ? 2_500 : 50_000;
const DB = 'sqlite:bench.db';
const CALLS = [
  ['get_network_status', {}],
  ['plugin:sql|select', { db: DB, query: 'SELECT * FROM bench WHERE id = ?', values: [1] }],
];

const load = async (path) => (await runnerImport(fileURLToPath(new URL(path, import.meta.url)), { configFile: false })).module;
const { startVexoServer } = await load('../../tests/support/vexo-server.ts');
const { CHROMIUM_PATH, CHROMIUM_ARGS } = await load('../../tests/support/chromium-flags.ts');
const { waitForSetUp } = await load('../../tests/support/set-up-finished.ts');
const FLOOR = 'bare HTTP (floor)';
const SOCKET_FLOOR = 'bare WebSocket (floor)';

// Answers every request at once, as the program's answer to a trivial call looks; CORS lets the
// page post to it.
function startBareServer() {
  const server = http.createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      response.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      response.end('{"ok":true,"value":null}');
    });
  });
  server.keepAliveTimeout = 60_000;
  server.on('upgrade', (request, socket) => {
    const accept = createHash('sha1')
      .update(request.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11')
      .digest('base64');
    socket.setNoDelay(true);
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    let buffer = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      // Unfragmented masked text frames under 64 KiB, as the page sends them.
      while (buffer.length >= 6) {
        let length = buffer[1] & 0x7f;
        let at = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          at = 4;
        }
        if (buffer.length < at + 4 + length) return;
        const mask = buffer.subarray(at, at + 4);
        const payload = Buffer.from(buffer.subarray(at + 4, at + 4 + length));
        for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i % 4];
        buffer = buffer.subarray(at + 4 + length);
        const head = length < 126 ? Buffer.from([0x81, length]) : Buffer.from([0x81, 126, length >> 8, length & 0xff]);
        socket.write(Buffer.concat([head, payload]));
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ origin: `http://127.0.0.1:${server.address().port}`, server })));
}

function nodeClient(server) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: IN_FLIGHT });
  return (cmd, args) =>
    new Promise((resolve, reject) => {
      const body = JSON.stringify({ cmd, args });
      const request = http.request(
        `${cmd === FLOOR ? bare.origin : server.origin}/invoke`,
        { method: 'POST', agent, headers: { 'X-Vexo-Key': server.key, 'Content-Length': Buffer.byteLength(body) } },
        (response) => {
          let text = '';
          response.setEncoding('utf8');
          response.on('data', (chunk) => (text += chunk));
          response.on('end', () => resolve(JSON.parse(text)));
        },
      );
      request.on('error', reject);
      request.end(body);
    });
}

// Runs in Node and, serialised by Playwright, in the page, so it uses nothing from outside itself:
// the call goes through globalThis.__VEXO_INVOKE__ in both.
async function measure({ cmd, args, sequential, warmUp, inFlight, total, floorUrl, socketUrl }) {
  // A simple request (no custom header), so the page's posts to the floor need no preflight.
  const floor = () => fetch(floorUrl, { method: 'POST', body: JSON.stringify({ cmd, args }) }).then((response) => response.json());
  let echo;
  if (socketUrl) {
    const socket = new WebSocket(socketUrl);
    await new Promise((open) => socket.addEventListener('open', open, { once: true }));
    const waiting = new Map();
    let lastId = 0;
    socket.addEventListener('message', (event) => {
      const { id } = JSON.parse(event.data);
      waiting.get(id)(null);
      waiting.delete(id);
    });
    echo = () =>
      new Promise((answered) => {
        waiting.set(++lastId, answered);
        socket.send(JSON.stringify({ id: lastId, cmd, args }));
      });
  }
  const invoke = socketUrl ? echo : floorUrl ? floor : () => globalThis.__VEXO_INVOKE__(cmd, args);
  const call = () =>
    invoke().then(
      (value) => ({ ok: true, value }),
      (e) => ({ ok: false, error: e.message }),
    );
  const answer = await call();
  for (let i = 0; i < warmUp; i++) await call();
  const times = [];
  for (let i = 0; i < sequential; i++) {
    const start = performance.now();
    await call();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  let issued = 0;
  const worker = async () => {
    while (issued < total) {
      issued++;
      await call();
    }
  };
  const start = performance.now();
  await Promise.all(Array.from({ length: inFlight }, worker));
  const seconds = (performance.now() - start) / 1000;
  const quantile = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return { answer, median: quantile(0.5), p99: quantile(0.99), perSecond: total / seconds };
}

const plan = (cmd, args, total, floorUrl, socketUrl) => ({
  cmd,
  args,
  sequential: SEQUENTIAL,
  warmUp: WARM_UP,
  inFlight: IN_FLIGHT,
  total,
  floorUrl,
  socketUrl,
});

// Each call's line ends with its figures against the floor's of the same client.
const report = (where, cmd, figures, floor) => {
  const { answer, median, p99, perSecond } = figures;
  const against = floor
    ? `  ${(median / floor.median).toFixed(2)}× the floor's median, ${(perSecond / floor.perSecond).toFixed(2)}× its calls/s`
    : '';
  console.log(
    `${where.padEnd(8)} ${cmd.padEnd(22)} median ${(median * 1000).toFixed(0).padStart(4)} µs` +
      `  p99 ${(p99 * 1000).toFixed(0).padStart(5)} µs  ${Math.round(perSecond).toLocaleString('en')} calls/s` +
      ` (${IN_FLIGHT} in flight)${answer.ok ? '' : `  [answered: ${answer.error}]`}${against}`,
  );
};

const bare = await startBareServer();
const server = await startVexoServer();
try {
  await server.invoke('plugin:sql|load', { db: DB });
  await server.invoke('plugin:sql|execute', { db: DB, query: 'CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT)', values: [] });
  await server.invoke('plugin:sql|execute', { db: DB, query: "INSERT INTO bench (name) VALUES ('one')", values: [] });

  const invoke = nodeClient(server);
  globalThis.__VEXO_INVOKE__ = async (cmd, args) => {
    const answer = await invoke(cmd, args);
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  };
  const nodeFloor = await measure(plan(FLOOR, {}, CONCURRENT_TOTAL));
  report('node', FLOOR, nodeFloor);
  for (const [cmd, args] of CALLS) report('node', cmd, await measure(plan(cmd, args, CONCURRENT_TOTAL)), nodeFloor);

  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    // The interface sets up its database as it starts; the measuring waits until that is over.
    await waitForSetUp((query) => server.invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query, values: [] }));
    // A page's calls cost far more than the server's, so it takes a fifth of the load.
    const pageFloor = await page.evaluate(measure, plan(FLOOR, {}, CONCURRENT_TOTAL / 5, `${bare.origin}/invoke`));
    report('chromium', FLOOR, pageFloor);
    const socketFloor = await page.evaluate(measure, plan(SOCKET_FLOOR, {}, CONCURRENT_TOTAL / 5, undefined, bare.origin.replace('http:', 'ws:')));
    report('chromium', SOCKET_FLOOR, socketFloor);
    for (const [cmd, args] of CALLS) report('chromium', cmd, await page.evaluate(measure, plan(cmd, args, CONCURRENT_TOTAL / 5)), socketFloor);
  } finally {
    await browser.close();
  }
} finally {
  await server.stop();
  bare.server.close();
}
