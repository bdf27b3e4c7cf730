import { writable } from 'svelte/store';
import type { NetworkStatus } from '../platform/native-contract';

export type { NetworkMode, NetworkStatus } from '../platform/native-contract';

/** The last network status the native side answered; the query routing reads it. */
export const networkStatus = writable<NetworkStatus>({
  mode: 'host',
  connected: false,
  host_address: null,
  local_ip: null,
});
