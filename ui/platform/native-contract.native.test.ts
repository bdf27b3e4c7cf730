import { describe, expect, it } from 'vitest';
import { nativeServer } from '../../tests/support/native-bridge';
import { NATIVE_NAMES } from './native-contract';

// Empty arguments are enough to reach the handler: it then answers, or refuses the missing
// arguments in its own words, either way past the routing and the permission check.
describe('every name of the native contract reaches its handler in the real program', () => {
  it.each(NATIVE_NAMES)('%s', async (name) => {
    const outcome = await nativeServer()
      .invoke(name, {})
      .then(
        () => 'answered',
        (error: Error) => error.message,
      );
    expect(outcome).not.toBe(`Command ${name} not found`);
    expect(outcome).not.toBe(`Command ${name} not allowed by ACL`);
  });
});
