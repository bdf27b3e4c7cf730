/**
 * A relay on loopback between a workstation and its host, passing every byte both ways, that can
 * be told to let the host store one statement and then end the host before the answer reaches the
 * workstation: a host that dies between its commit and its answer, at a moment a test can choose.
 *
 *   const relay = await startRelay(hostPort);       // the workstation connects to relay.port
 *   const killed = relay.killAfterAnswer(/INSERT OR IGNORE INTO finishes/, () => process.kill(pid, 'SIGKILL'));
 *   … scan …; await killed;
 *
 * While nothing listens on the host's port, a connection to the relay is closed at once.
 */
import { connect, createServer, type Server, type Socket } from 'node:net';

export type Relay = {
  port: number;
  /** Resolves once the next request matching `request` has been answered by the host and the host ended. */
  killAfterAnswer: (request: RegExp, kill: () => void) => Promise<void>;
  close: () => Promise<void>;
};

export async function startRelay(hostPort: number): Promise<Relay> {
  let armed: { request: RegExp; kill: () => void; done: () => void } | null = null;
  const sockets = new Set<Socket>();

  const server: Server = createServer((client) => {
    const upstream = connect(hostPort, '127.0.0.1');
    sockets.add(client).add(upstream);
    let fatal: typeof armed = null;
    client.on('data', (chunk) => {
      if (armed && armed.request.test(chunk.toString('utf8'))) [fatal, armed] = [armed, null];
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => {
      // The host answers only after it has read the request, so this is its answer: stored, unsent.
      if (fatal && chunk.includes('"success"')) {
        fatal.kill();
        client.end();
        upstream.destroy();
        fatal.done();
        return;
      }
      client.write(chunk);
    });
    upstream.on('end', () => client.end());
    upstream.on('error', () => client.end());
    client.on('error', () => upstream.destroy());
    client.on('close', () => {
      upstream.destroy();
      sockets.delete(client);
      sockets.delete(upstream);
    });
  });
  const port = await new Promise<number>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve((server.address() as { port: number }).port));
  });
  return {
    port,
    killAfterAnswer: (request, kill) => new Promise((done) => (armed = { request, kill, done })),
    close: () =>
      new Promise((done) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => done());
      }),
  };
}
