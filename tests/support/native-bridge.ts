/**
 * The `vexo --serve` of the current native test file (see native-bridge-setup.ts), e.g. to look at
 * its database folder or its diagnostics:
 *
 *   import { nativeServer } from '../../tests/support/native-bridge';
 *   expect(existsSync(join(nativeServer().appDir, 'vexo.db'))).toBe(true);
 */
import type { VexoServer } from './vexo-server';

export const NATIVE_SERVER = '__VEXO_NATIVE_SERVER__';

export function nativeServer(): VexoServer {
  const server = (globalThis as Record<string, unknown>)[NATIVE_SERVER] as VexoServer | undefined;
  if (!server) throw new Error('No native server: name the test file *.native.test.ts');
  return server;
}
