import { get } from 'svelte/store';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { freePort, heldPort } from '../../tests/e2e/network/loopback-ports';
import { networkStatus } from '../database';
import { applyNetworkSettings } from './apply-network-settings';
import { connectToHost, setNetworkMode, startHost } from './network-commands';

// One program for the whole file: a host server started by one test keeps listening for the next.
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  return () => vi.restoreAllMocks();
});

describe('setNetworkMode', () => {
  it.each(['HOST', ' workstation', ''])('refuses %j with "Invalid mode" and leaves the status as it was', async (mode) => {
    await setNetworkMode('workstation');
    const before = get(networkStatus);
    await expect(setNetworkMode(mode)).rejects.toThrow(new Error('Invalid mode'));
    expect(get(networkStatus)).toEqual(before);
  });

  it('refreshes the status with the new mode, not connected', async () => {
    await setNetworkMode('workstation');
    expect(get(networkStatus)).toMatchObject({ mode: 'workstation', connected: false, local_ip: null });
    await setNetworkMode('host');
    expect(get(networkStatus)).toMatchObject({ mode: 'host', connected: false });
  });
});

describe('startHost', () => {
  it('starts the server, and a second start on its port counts as success', async () => {
    const port = await freePort();
    await setNetworkMode('host');
    await expect(startHost(port)).resolves.toBeNull();
    expect(get(networkStatus)).toEqual({ mode: 'host', connected: true, host_address: `0.0.0.0:${port}`, local_ip: null });
    expect(console.log).toHaveBeenCalledWith('[Network] Starting host server on port', port);
    expect(console.log).toHaveBeenCalledWith('[Network] Host started successfully:', null);

    await setNetworkMode('host');
    await expect(startHost(port)).resolves.toBeUndefined();
    expect(console.log).toHaveBeenCalledWith('[Network] Port already in use - server likely already running');
    expect(console.error).not.toHaveBeenCalled();
    // The bind failed, so the native side did not mark itself connected again.
    expect(get(networkStatus)).toMatchObject({ mode: 'host', connected: false });
  });

  it('names a port that another program holds, and the status stays as it was', async () => {
    const held = await heldPort();
    try {
      await setNetworkMode('host');
      await expect(startHost(held.port)).rejects.toThrow(new Error(`Port ${held.port} is in use by another program`));
      expect(get(networkStatus)).toMatchObject({ mode: 'host', connected: false });
      expect(console.log).not.toHaveBeenCalledWith('[Network] Port already in use - server likely already running');
    } finally {
      await held.release();
    }
  });

  it.each([70000, -1, null])('names the port when the command refuses it: %s', async (port) => {
    await expect(startHost(port)).rejects.toThrow(
      new RegExp(`^Failed to start host on port ${port}: invalid args \`port\` for command \`start_as_host\`: `),
    );
    expect(console.error).toHaveBeenCalledWith('[Network] Failed to start host:', expect.any(Error));
  });
});

describe('connectToHost', () => {
  it('connects to a listening host and shows its address in the status', async () => {
    const port = await freePort();
    await startHost(port);
    await setNetworkMode('workstation');
    await expect(connectToHost('127.0.0.1', port)).resolves.toBeNull();
    expect(get(networkStatus)).toEqual({ mode: 'workstation', connected: true, host_address: `127.0.0.1:${port}`, local_ip: null });
    expect(console.log).toHaveBeenCalledWith('[Network] Connecting to host at', `127.0.0.1:${port}`);
  });

  it('an unreachable host rejects with the address and the native failure, and the store is not refreshed', async () => {
    const port = await freePort();
    await setNetworkMode('workstation');
    networkStatus.update((status) => ({ ...status, host_address: 'kept' }));
    await expect(connectToHost('127.0.0.1', port)).rejects.toThrow(
      new RegExp(`^Failed to connect to host at 127\\.0\\.0\\.1:${port}: Failed to connect: Connection refused \\(os error 111\\)$`),
    );
    expect(get(networkStatus).host_address).toBe('kept');
  });
});

describe('applyNetworkSettings', () => {
  it('in workstation mode without an address only warns and stays on the local file', async () => {
    await applyNetworkSettings('workstation', '', 5900);
    expect(get(networkStatus)).toMatchObject({ mode: 'workstation', connected: false });
    expect(console.warn).toHaveBeenCalledWith('[Settings] Workstation mode selected but no host IP provided');
  });

  it('passes on the first failure: the mode, then the connection', async () => {
    await expect(applyNetworkSettings('Host', '', 5900)).rejects.toThrow(new Error('Invalid mode'));
    const port = await freePort();
    await expect(applyNetworkSettings('workstation', '127.0.0.1', port)).rejects.toThrow(
      /^Failed to connect to host at 127\.0\.0\.1:\d+: Failed to connect: /,
    );
    expect(get(networkStatus)).toMatchObject({ mode: 'workstation', connected: false });
  });

  it('in host mode starts the host on the given port', async () => {
    const port = await freePort();
    await applyNetworkSettings('host', 'ignored', port);
    expect(get(networkStatus)).toEqual({ mode: 'host', connected: true, host_address: `0.0.0.0:${port}`, local_ip: null });
    expect(console.log).toHaveBeenCalledWith('[Settings] Starting host server on port', port);
  });
});
