import { connectToHost, setNetworkMode, startHost } from './network-commands';

/**
 * The network step of the settings screen's Save: puts the saved mode into effect. The first
 * failure ends the step and reaches the caller unchanged.
 */
export async function applyNetworkSettings(mode: string, hostAddress: string, port: number | null): Promise<void> {
  console.log('[Settings] Applying network mode:', mode);
  await setNetworkMode(mode);
  if (mode === 'host') {
    console.log('[Settings] Starting host server on port', port);
    await startHost(port);
  } else if (mode === 'workstation') {
    if (hostAddress) {
      console.log('[Settings] Connecting to host:', hostAddress, port);
      await connectToHost(hostAddress, port);
    } else {
      // The workstation keeps working on its own database file.
      console.warn('[Settings] Workstation mode selected but no host IP provided');
    }
  }
}
