import { toastError, toastSuccess } from '../frame/toasts';
import { errorText } from '../platform/invoke';
import { discoverHosts } from './network-commands';

/** What the Browse button shows: the hosts found by the last scan that succeeded, and whether one runs. */
export type HostBrowsing = { hosts: string[]; scanning: boolean };

/**
 * The Browse button's action. `port` is the page's port, named in the advice when nothing is
 * found; discovery itself always probes its own fixed port.
 */
export async function browseHosts(browsing: HostBrowsing, port: number | null): Promise<void> {
  browsing.scanning = true;
  try {
    const hosts = await discoverHosts();
    browsing.hosts = hosts;
    if (hosts.length === 0) {
      toastError(`No hosts found. Verify host is running on port ${port} and on the same network.`);
    } else {
      toastSuccess(`Found ${hosts.length} host(s)`);
    }
  } catch (error) {
    console.error('Discovery error:', error);
    toastError(`Discovery failed: ${errorText(error)}`);
  } finally {
    browsing.scanning = false;
  }
}
