import { test } from '../network/fixtures';
import { seedRaceDay } from './race-day-data';
import { moveToCapture, openCapture, recordToasts } from './capture-page';
import { expectEveryBibOnce, runners, scanBurst } from './shared-race';

test('a host and a workstation capturing one race over loopback store every finish once', async ({ page, vexo, connectedPair }) => {
  test.setTimeout(90_000);
  const { workstation } = connectedPair;
  const day = await seedRaceDay(vexo, runners(200, 30));

  await openCapture(page, vexo, day);
  await moveToCapture(workstation.page, day);
  await recordToasts(page);
  await recordToasts(workstation.page);

  const atHost = Array.from({ length: 15 }, (_, i) => 200 + 2 * i);
  const atWorkstation = atHost.map((bib) => bib + 1);
  await Promise.all([scanBurst(page, atHost), scanBurst(workstation.page, atWorkstation)]);
  await expectEveryBibOnce(vexo, day.raceId, [
    { page, bibs: atHost },
    { page: workstation.page, bibs: atWorkstation },
  ]);
});
