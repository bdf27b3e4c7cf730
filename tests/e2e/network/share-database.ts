/** Two programs made host and workstation of one database over loopback, through their settings screens. */
import type { Page } from '@playwright/test';
import { expect } from '../fixtures';
import type { VexoServer } from '../../support/vexo-server';
import { restartablePort } from './loopback-ports';
import { chip, chooseNetwork, openSettings, save } from './settings-screen';

/**
 * The host saves host mode on a loopback port (`port`, else a free one); the workstation saves
 * workstation mode towards it, or towards the port that `reachedAt` answers for it (a relay in
 * between). Answers the host's port.
 */
export async function shareDatabase(
  host: { page: Page; vexo: VexoServer },
  workstation: { page: Page; vexo: VexoServer },
  { port: chosen, reachedAt = async (hostPort) => hostPort }: { port?: number; reachedAt?: (hostPort: number) => Promise<number> } = {},
): Promise<number> {
  // Below the range the system hands to outgoing connections, so no connection of a test running
  // beside this one can take the port between the pick and the host's listen.
  const port = chosen ?? (await restartablePort());
  await openSettings(host.page, host.vexo);
  await chooseNetwork(host.page, { mode: 'host', port });
  expect(await save(host.page)).toBe('success: Settings saved');

  await openSettings(workstation.page, workstation.vexo);
  await chooseNetwork(workstation.page, { mode: 'workstation', host: '127.0.0.1', port: await reachedAt(port) });
  expect(await save(workstation.page)).toBe('success: Settings saved');
  await expect(chip(workstation.page)).toHaveText('🌐 Connected');
  return port;
}
