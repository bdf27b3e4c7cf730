/** The page helpers the print tests share; the test data writers live in ../support/app-data. */
import type { Page } from '@playwright/test';
import type { VexoServer } from '../../support/vexo-server';
import { enter } from '../support/app-data';

export { enter, insertAthlete, insertMeeting, insertRace, insertTeam, select, sql, type AthleteFields } from '../support/app-data';

/** Moves the interface to `path` the way its own links do, without loading the page afresh. */
export async function openInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    history.pushState(null, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export async function enterMany(vexo: VexoServer, raceId: number, athleteIds: number[]): Promise<void> {
  for (const id of athleteIds) await enter(vexo, raceId, id);
}
