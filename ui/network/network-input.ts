/**
 * What the network fields must hold before anything is stored or sent: the native commands take
 * a port as a 16-bit number and would refuse anything else with a text about types.
 * Each check answers the message shown beside its field, or null when the value is fine.
 */

export function portProblem(port: number | null): string | null {
  if (port === null || !Number.isInteger(port) || port < 1 || port > 65535) return 'Port must be a whole number from 1 to 65535';
  return null;
}

/** An empty address is a choice (a workstation on its own file); one made only of blanks is not. */
export function hostAddressProblem(address: string): string | null {
  if (address !== '' && address.trim() === '') return 'Host address must not be blank';
  return null;
}

/** Whether the values the mode uses may be saved. */
export function networkInputValid(mode: string, hostAddress: string, port: number | null): boolean {
  if (portProblem(port)) return false;
  return mode !== 'workstation' || hostAddressProblem(hostAddress) === null;
}
