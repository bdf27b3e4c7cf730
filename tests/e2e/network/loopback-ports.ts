/** Loopback ports for tests of the host server: never a fixed one, never another address. */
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
