// Failures the native side of this machine cannot produce (a Windows bind error, a rejected
// discovery, a rejection without a message), answered by a scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { networkStatus } from '../database';
import { connectToHost, discoverHosts, startHost } from './network-commands';

type Native = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;
const scope = globalThis as unknown as { window?: { __VEXO_INVOKE__?: Native } };
const STATUS = { mode: 'host', connected: true, host_address: '0.0.0.0:5900', local_ip: null };

let calls: string[];

function nativeSide(failures: Record<string, unknown>): void {
  scope.window = {
    __VEXO_INVOKE__: async (cmd) => {
      calls.push(cmd);
      if (cmd in failures) throw failures[cmd];
      return cmd === 'get_network_status' ? STATUS : null;
    },
  };
}

beforeEach(() => {
  calls = [];
  networkStatus.set({ mode: 'host', connected: false, host_address: null, local_ip: null });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  delete scope.window;
});

describe('startHost', () => {
  it.each([
    'Failed to bind: Only one usage of each socket address is normally permitted. (os error 10048)',
    'Failed to bind: Address already in use (os error 98)',
    'port in use',
  ])('counts a taken port as success and refreshes the status: %s', async (text) => {
    nativeSide({ start_as_host: text });
    await expect(startHost(5900)).resolves.toBeUndefined();
    expect(calls).toEqual(['start_as_host', 'get_network_status']);
    expect(get(networkStatus)).toEqual(STATUS);
    expect(console.log).toHaveBeenCalledWith('[Network] Port already in use - server likely already running');
    expect(console.error).not.toHaveBeenCalled();
  });

  it.each([
    [
      new Error('Failed to bind: Permission denied (os error 13)'),
      'Failed to start host on port 80: Failed to bind: Permission denied (os error 13)',
    ],
    ['Could not resolve app config dir: no home', 'Failed to start host on port 80: Could not resolve app config dir: no home'],
    [undefined, 'Failed to start host on port 80: Unknown error'],
  ])('names the port and the failure, without refreshing: %s', async (failure, message) => {
    nativeSide({ start_as_host: failure });
    await expect(startHost(80)).rejects.toThrow(new Error(message));
    expect(calls).toEqual(['start_as_host']);
    expect(get(networkStatus).connected).toBe(false);
  });

  it('wraps a failed refresh after a successful start like a failed start', async () => {
    nativeSide({ get_network_status: 'status unavailable' });
    await expect(startHost()).rejects.toThrow(new Error('Failed to start host on port 5900: status unavailable'));
  });
});

describe('connectToHost and discoverHosts', () => {
  it('a failed connect names the address and leaves the status alone', async () => {
    nativeSide({ connect_to_host: 'Failed to connect: No route to host (os error 113)' });
    await expect(connectToHost('timing-desk', 5901)).rejects.toThrow(
      new Error('Failed to connect to host at timing-desk:5901: Failed to connect: No route to host (os error 113)'),
    );
    expect(calls).toEqual(['connect_to_host']);
  });

  it.each([
    ['scan aborted', 'Host discovery failed: scan aborted'],
    [null, 'Host discovery failed: Unknown error'],
  ])('a rejected discovery reads "Host discovery failed: …" (%s)', async (failure, message) => {
    nativeSide({ discover_hosts: failure });
    await expect(discoverHosts()).rejects.toThrow(new Error(message));
    expect(console.error).toHaveBeenCalledWith('[Network] Discovery failed:', expect.any(Error));
  });
});
