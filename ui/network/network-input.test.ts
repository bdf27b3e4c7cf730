import { describe, expect, it } from 'vitest';
import { hostAddressProblem, networkInputValid, portProblem } from './network-input';

describe('the port check', () => {
  it.each([1, 1023, 5900, 65535])('takes %s', (port) => {
    expect(portProblem(port)).toBeNull();
  });
  it.each([null, 0, -1, 65536, 70000, 5900.5, Number.NaN])('refuses %s', (port) => {
    expect(portProblem(port)).toBe('Port must be a whole number from 1 to 65535');
  });
});

describe('the host address check', () => {
  it.each(['', '127.0.0.1', 'finish-laptop', ' padded '])('takes %j', (address) => {
    expect(hostAddressProblem(address)).toBeNull();
  });
  it.each([' ', '\t', '   '])('refuses the blank %j', (address) => {
    expect(hostAddressProblem(address)).toBe('Host address must not be blank');
  });
});

describe('network input', () => {
  it.each([
    ['host', '   ', 5900, true],
    ['host', '', null, false],
    ['workstation', '', 5900, true],
    ['workstation', '  ', 5900, false],
    ['workstation', '127.0.0.1', 0, false],
  ] as const)('%s with address %j and port %s is valid: %s', (mode, address, port, valid) => {
    expect(networkInputValid(mode, address, port)).toBe(valid);
  });
});
