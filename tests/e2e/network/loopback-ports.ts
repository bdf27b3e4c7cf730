/** Loopback ports for tests of the host server: never a fixed one, never another address. */
import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:net';

function listen(server: Server): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve((server.address() as { port: number }).port));
  });
}

/** A port that nothing listens on right now (the system's pick, released at once). */
export async function freePort(): Promise<number> {
  const server = createServer();
  const port = await listen(server);
  await new Promise<void>((done) => server.close(() => done()));
  return port;
}

/** A port held by another program's listener until `release` is called. */
export async function heldPort(): Promise<{ port: number; release: () => Promise<void> }> {
  const server = createServer((socket) => socket.destroy());
  const port = await listen(server);
  return { port, release: () => new Promise<void>((done) => server.close(() => done())) };
}

/**
 * A free port below the range the system hands out by itself (to port-0 listeners and outgoing
 * connections), for a host that is started again on the same port: no other program can be given
 * it while the host is down. Falls back to `freePort` when the range cannot be read.
 */
export async function restartablePort(): Promise<number> {
  const low = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').split(/\s+/)[0]);
  if (!(low > 10_000)) return freePort();
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const port = 10_000 + Math.floor(Math.random() * (low - 10_000));
    const server = createServer();
    const taken = await new Promise<boolean>((resolve) => {
      server.once('error', () => resolve(true));
      server.listen(port, '127.0.0.1', () => resolve(false));
    });
    if (!taken) {
      await new Promise<void>((done) => server.close(() => done()));
      return port;
    }
  }
  return freePort();
}
