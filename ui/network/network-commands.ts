import { errorText, invoke } from '../platform/invoke';
import { refreshNetworkStatus } from './refresh-network-status';

export const DEFAULT_HOST_PORT = 5900;

/**
 * Records the mode natively, which also clears `connected`. Takes any text, as a stored setting
 * may hold one; the native side refuses all but "host" and "workstation". Failures pass unchanged.
 */
export async function setNetworkMode(mode: string): Promise<void> {
  await invoke('set_network_mode', { mode });
  await refreshNetworkStatus();
}

// The native side's answer when anything but this program's own running server holds the port.
const HELD_BY_ANOTHER_PROGRAM = /^Port \d+ is in use by another program$/;

// Windows reports a taken port as error 10048; other systems say "Address already in use".
function portInUse(text: string): boolean {
  return text.includes('10048') || text.includes('in use');
}

/**
 * Starts the host server. A port that this program's own server already holds counts as success:
 * it was started by an earlier Save and still listens there. A port that any other program holds,
 * another copy of this one included, is a failure in its own words. A port outside 0–65535 (null for an
 * emptied field) is refused by the native side with its own text.
 */
export async function startHost(port: number | null = DEFAULT_HOST_PORT): Promise<unknown> {
  console.log('[Network] Starting host server on port', port);
  try {
    const answer = await invoke('start_as_host', { port });
    console.log('[Network] Host started successfully:', answer);
    await refreshNetworkStatus();
    return answer;
  } catch (error) {
    const text = errorText(error);
    if (HELD_BY_ANOTHER_PROGRAM.test(text)) {
      console.error('[Network] Failed to start host:', error);
      throw new Error(text);
    }
    if (portInUse(text)) {
      console.log('[Network] Port already in use - server likely already running');
      await refreshNetworkStatus();
      return undefined;
    }
    console.error('[Network] Failed to start host:', error);
    throw new Error(`Failed to start host on port ${port}: ${text}`);
  }
}

/** Checks that the host answers on its port and routes every later query to it. */
export async function connectToHost(hostip: string, port: number | null = DEFAULT_HOST_PORT): Promise<unknown> {
  console.log('[Network] Connecting to host at', `${hostip}:${port}`);
  let answer: unknown;
  try {
    answer = await invoke('connect_to_host', { hostip, port });
  } catch (error) {
    console.error('[Network] Failed to connect to host:', error);
    throw new Error(`Failed to connect to host at ${hostip}:${port}: ${errorText(error)}`);
  }
  console.log('[Network] Connected to host successfully:', answer);
  await refreshNetworkStatus();
  return answer;
}

/** The addresses that answered on the discovery port; the status is not touched. */
export async function discoverHosts(): Promise<string[]> {
  console.log('[Network] Starting host discovery...');
  try {
    const hosts = await invoke('discover_hosts');
    console.log('[Network] Discovery complete. Found hosts:', hosts);
    return hosts;
  } catch (error) {
    console.error('[Network] Discovery failed:', error);
    throw new Error(`Host discovery failed: ${errorText(error)}`);
  }
}
