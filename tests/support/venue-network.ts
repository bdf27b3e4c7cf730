/**
 * A venue's network for the tests, made of network namespaces of the test's own: a host and its
 * workstations on one switch, each link with a delay and jitter of its own, and loss or a
 * drop-out on demand. Needs root (CI runs as root).
 *
 *   const venue = await VenueNetwork.make([{ name: 'host' }, { name: 'ws1', delayMs: 75, jitterMs: 50 }]);
 *   const host = await venue.startProgram('host');          // `vexo --serve` inside the host's namespace
 *   venue.address('host');                                   // "10.231.<n>.1": what a workstation connects to
 *   await venue.lose('ws1', 20);                             // 20 % of ws1's packets dropped, each way
 *   await venue.close();
 *
 * - The namespaces are joined only to each other: a switch (a bridge in a namespace of its own)
 *   and no route beyond the test subnet; nothing reaches the machine's own network or loopback.
 * - Delay and jitter: Debian's vde_switch and wirefilter on a tap pair between the station's
 *   link and the switch (this kernel has no netem). The delay is each way, so a round trip takes
 *   twice `delayMs`, ± twice `jitterMs`.
 * - Loss and drop-outs: nftables rules in the station's namespace.
 * - A program's browser front-end listens on loopback inside its namespace; a socat forwarder on
 *   this machine's loopback, on the same port, reaches it, so pages and `invoke` work as with any
 *   other `vexo --serve`.
 */
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { restartablePort } from '../e2e/network/loopback-ports';
import { startVexoServer, type StartOptions, type VexoServer } from './vexo-server';

export interface StationSpec {
  name: string;
  /** Each way, in ms; none when missing. */
  delayMs?: number;
  jitterMs?: number;
}

interface Station extends StationSpec {
  namespace: string;
  address: string;
  link: string;
}

const run = (command: string, args: string[]): string => execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const inNamespace = (namespace: string, command: string[]): string => run('ip', ['netns', 'exec', namespace, ...command]);

async function waitFor(what: string, ready: () => boolean, ms = 10_000): Promise<void> {
  const until = Date.now() + ms;
  while (!ready()) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

function needRoot(): void {
  if (process.getuid?.() !== 0) throw new Error('the venue network needs root: it makes network namespaces of its own');
}

export class VenueNetwork {
  private readonly stations = new Map<string, Station>();
  private readonly daemons: ChildProcess[] = [];
  private readonly pidFiles: string[] = [];
  private readonly programs: { server: VexoServer; forwarder: ChildProcess }[] = [];
  private readonly folder = mkdtempSync(join(tmpdir(), 'vexo-venue-'));

  private constructor(
    private readonly prefix: string,
    private readonly subnet: string,
  ) {}

  static async make(specs: StationSpec[]): Promise<VenueNetwork> {
    needRoot();
    const tag = Math.random().toString(36).slice(2, 7);
    const venue = new VenueNetwork(`vx${tag}`, `10.231.${Math.floor(Math.random() * 250) + 1}`);
    try {
      await venue.build(specs);
      await venue.linksUp();
    } catch (error) {
      await venue.close();
      throw error;
    }
    return venue;
  }

  private get switchNamespace(): string {
    return `${this.prefix}-sw`;
  }

  private async build(specs: StationSpec[]): Promise<void> {
    const sw = this.switchNamespace;
    run('ip', ['netns', 'add', sw]);
    inNamespace(sw, ['ip', 'link', 'set', 'lo', 'up']);
    inNamespace(sw, ['ip', 'link', 'add', 'venue', 'type', 'bridge']);
    inNamespace(sw, ['ip', 'link', 'set', 'venue', 'up']);
    for (const [index, spec] of specs.entries()) {
      const station: Station = {
        ...spec,
        namespace: `${this.prefix}-${spec.name}`,
        address: `${this.subnet}.${index + 1}`,
        link: `p${index}`,
      };
      this.stations.set(spec.name, station);
      run('ip', ['netns', 'add', station.namespace]);
      run('ip', ['link', 'add', 'eth0', 'netns', station.namespace, 'type', 'veth', 'peer', 'name', station.link, 'netns', sw]);
      inNamespace(station.namespace, ['ip', 'link', 'set', 'lo', 'up']);
      inNamespace(station.namespace, ['ip', 'addr', 'add', `${station.address}/24`, 'dev', 'eth0']);
      inNamespace(station.namespace, ['ip', 'link', 'set', 'eth0', 'up']);
      inNamespace(sw, ['ip', 'link', 'set', station.link, 'up']);
      if (spec.delayMs) await this.delayLink(station);
      else inNamespace(sw, ['ip', 'link', 'set', station.link, 'master', 'venue']);
    }
  }

  /** Every station reaches the first one, through its filters, before any test traffic. */
  private async linksUp(): Promise<void> {
    const [first, ...others] = [...this.stations.values()];
    for (const station of others) {
      await waitFor(`${station.name} to reach ${first.name}`, () => {
        try {
          inNamespace(station.namespace, ['ping', '-c', '1', '-W', '1', first.address]);
          return true;
        } catch {
          return false;
        }
      });
    }
  }

  /**
   * The station's link goes to a bridge of its own with tap A; vde_switch takes A, wirefilter
   * joins the switch to tap B, and B sits on the venue's bridge: every frame each way waits.
   */
  private async delayLink(station: Station): Promise<void> {
    const sw = this.switchNamespace;
    const [a, b, bridge] = [`${station.link}a`, `${station.link}b`, `${station.link}br`];
    inNamespace(sw, ['ip', 'tuntap', 'add', 'dev', a, 'mode', 'tap']);
    inNamespace(sw, ['ip', 'tuntap', 'add', 'dev', b, 'mode', 'tap']);
    inNamespace(sw, ['ip', 'link', 'add', bridge, 'type', 'bridge']);
    for (const [device, master] of [
      [station.link, bridge],
      [a, bridge],
      [b, 'venue'],
    ])
      inNamespace(sw, ['ip', 'link', 'set', device, 'master', master]);
    for (const device of [a, b, bridge]) inNamespace(sw, ['ip', 'link', 'set', device, 'up']);
    const socket = join(this.folder, station.name);
    // The switch would end with its standard input; as a daemon it keeps running, known by its pid file.
    inNamespace(sw, ['vde_switch', '--daemon', '--hub', '--tap', a, '--sock', socket, '--pidfile', `${socket}.pid`]);
    this.pidFiles.push(`${socket}.pid`);
    await waitFor(`the switch of ${station.name}`, () => existsSync(join(socket, 'ctl')));
    const delay = `${station.delayMs}+${station.jitterMs ?? 0}`;
    // wirefilter ends when its standard input does, so it gets one that stays open.
    this.daemons.push(this.daemon(['wirefilter', '-v', `${socket}:tap://${b}`, '-d', delay], 'pipe'));
  }

  private daemon(command: string[], stdin: 'pipe' | 'ignore'): ChildProcess {
    const child = spawn('ip', ['netns', 'exec', this.switchNamespace, ...command], { stdio: [stdin, 'ignore', 'pipe'] });
    child.stderr!.resume();
    return child;
  }

  address(name: string): string {
    return this.station(name).address;
  }

  private station(name: string): Station {
    const station = this.stations.get(name);
    if (!station) throw new Error(`the venue has no station "${name}"`);
    return station;
  }

  /** `vexo --serve` in the station's namespace; a host it starts listens on the station's address. */
  async startProgram(name: string, options: StartOptions = {}): Promise<VexoServer> {
    const station = this.station(name);
    const port = await restartablePort();
    const forwarder = spawn(
      'socat',
      [`TCP-LISTEN:${port},bind=127.0.0.1,reuseaddr,fork`, `EXEC:ip netns exec ${station.namespace} socat STDIO TCP\\:127.0.0.1\\:${port}`],
      { stdio: 'ignore' },
    );
    try {
      const server = await startVexoServer({
        ...options,
        port,
        launcher: ['ip', 'netns', 'exec', station.namespace],
        // Every address of the namespace is on the test subnet, so its host may listen on all.
        env: { VEXO_HOST_BIND_ADDRESS: undefined, ...options.env },
      });
      this.programs.push({ server, forwarder });
      return server;
    } catch (error) {
      forwarder.kill();
      throw error;
    }
  }

  /** Drops `percent` of the station's packets each way, at random; 0 takes the rule away. */
  lose(name: string, percent: number): void {
    this.filter(name, percent > 0 ? `numgen random mod 100 < ${percent} drop` : null);
  }

  /** Every packet of the station dropped, as when it is out of the Wi-Fi's reach, until `restore`. */
  cut(name: string): void {
    this.filter(name, 'drop');
  }

  restore(name: string): void {
    this.filter(name, null);
  }

  private filter(name: string, rule: string | null): void {
    const { namespace } = this.station(name);
    const ruleset = [
      'table inet venue {',
      ...[
        ['input', 'iifname'],
        ['output', 'oifname'],
      ].map(([hook, device]) => `  chain ${hook} { type filter hook ${hook} priority 0; policy accept; ${rule ? `${device} "eth0" ${rule};` : ''} }`),
      '}',
    ];
    try {
      inNamespace(namespace, ['nft', 'delete', 'table', 'inet', 'venue']);
    } catch {
      // No rules yet.
    }
    execFileSync('ip', ['netns', 'exec', namespace, 'nft', '-f', '-'], { input: ruleset.join('\n'), stdio: ['pipe', 'pipe', 'pipe'] });
  }

  /** Round trip from one station to another, in ms, as ping measures it (the median of `count`). */
  roundTripMs(from: string, to: string, count = 10): number {
    const output = inNamespace(this.station(from).namespace, ['ping', '-c', String(count), '-i', '0.2', '-q', this.address(to)]);
    const summary = /= [\d.]+\/([\d.]+)\//.exec(output);
    if (!summary) throw new Error(`ping answered: ${output}`);
    return Number(summary[1]);
  }

  async close(): Promise<void> {
    await Promise.all(this.programs.map(({ server }) => server.stop()));
    for (const { forwarder } of this.programs) forwarder.kill();
    for (const daemon of this.daemons) daemon.kill();
    for (const file of this.pidFiles) {
      try {
        process.kill(Number(readFileSync(file, 'utf8')));
      } catch {
        // Already gone.
      }
    }
    for (const namespace of [...[...this.stations.values()].map((station) => station.namespace), this.switchNamespace]) {
      try {
        run('ip', ['netns', 'delete', namespace]);
      } catch {
        // Never made.
      }
    }
    rmSync(this.folder, { recursive: true, force: true });
  }
}
