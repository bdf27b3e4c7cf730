import { networkStatus, type NetworkStatus } from '../database/network-status';
import { invoke } from '../platform/invoke';

/** Reads the native network status into `networkStatus`; a failure is passed on unchanged. */
export async function refreshNetworkStatus(): Promise<NetworkStatus> {
  const status = await invoke('get_network_status');
  networkStatus.set(status);
  return status;
}
