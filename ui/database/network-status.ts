import { writable } from 'svelte/store';

export type NetworkMode = 'host' | 'workstation';

export interface NetworkStatus {
  mode: NetworkMode;
  connected: boolean;
  host_address: string | null;
  local_ip: string | null;
}

/** The last network status the native side answered; the query routing reads it. */
export const networkStatus = writable<NetworkStatus>({
  mode: 'host',
  connected: false,
  host_address: null,
  local_ip: null,
});
