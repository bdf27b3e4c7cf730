// Checked by svelte-check, not run: each call marked below must fail to compile.
import { expectTypeOf, test } from 'vitest';
import { invoke } from './invoke';
import type { NetworkStatus } from './native-contract';

test('invoke takes only the names and argument shapes of the native contract', () => {
  // @ts-expect-error a name the contract does not hold
  void invoke('plugin:sql|close', { db: 'sqlite:vexo.db' });
  // @ts-expect-error a misspelt command
  void invoke('get_network_state');
  // @ts-expect-error a required argument left out
  void invoke('plugin:sql|load');
  // @ts-expect-error an argument under another name
  void invoke('connect_to_host', { host: '127.0.0.1', port: 5900 });
  // @ts-expect-error an argument of the wrong type
  void invoke('set_network_mode', { mode: 1 });
  // @ts-expect-error statement values as a single value
  void invoke('plugin:sql|execute', { db: 'sqlite:vexo.db', query: 'SELECT ?', values: 'x' });
});

test('invoke answers the type the contract gives the name', () => {
  expectTypeOf(invoke('get_network_status')).resolves.toEqualTypeOf<NetworkStatus>();
  expectTypeOf(invoke('discover_hosts')).resolves.toEqualTypeOf<string[]>();
  expectTypeOf(invoke('plugin:sql|execute', { db: 'sqlite:vexo.db', query: 'SELECT 1', values: [] })).resolves.toEqualTypeOf<[number, number]>();
});
