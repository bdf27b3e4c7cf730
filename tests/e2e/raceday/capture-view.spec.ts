import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { insertFinishes, seedRaceDay } from './race-day-data';
import { openCapture, row, scanField } from './capture-page';
import { runners, scanBurst } from './shared-race';

/**
 * Waits for the notification `message` and, in the frame in which it is first drawn, tells how
 * many notifications are drawn (not clipped away above the newest) and which of the elements
 * named by `targets` (CSS selectors) are not wholly in the window or lie under one of them.
 */
async function coverageWhenShown(page: Page, message: string, targets: Record<string, string>) {
  const answer = await page.waitForFunction(
    ({ message, targets }) => {
      const boxes = [...document.querySelectorAll('.toast-container .toast')];
      if (!boxes.some((box) => box.textContent?.includes(message))) return false;
      const area = document.querySelector('.toast-container')!.getBoundingClientRect();
      const toasts = boxes.map((box) => box.getBoundingClientRect()).filter((r) => r.bottom > area.top + 1 && r.top < area.bottom - 1);
      const overlaps = (a: DOMRect, b: DOMRect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const hidden = Object.entries(targets).flatMap(([name, selector]) => {
        const r = document.querySelector(selector)!.getBoundingClientRect();
        const inWindow = r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
        return !inWindow || toasts.some((t) => overlaps(t, r)) ? [name] : [];
      });
      return { drawn: toasts.length, hidden };
    },
    { message, targets },
    { polling: 'raf' },
  );
  return (await answer.jsonValue()) as { drawn: number; hidden: string[] };
}

const placeRow = (place: number) => `.finish[data-place="${place}"]`;
const SCAN_FIELD = 'input.scan-field';

for (const size of [
  { width: 1280, height: 720 },
  { width: 800, height: 560 },
]) {
  test(`at ${size.width}×${size.height} the newest finisher comes into view, clear of the notifications`, async ({ readyPage: page, vexo }) => {
    test.slow();
    await page.setViewportSize(size);
    const day = await seedRaceDay(vexo, runners(1, 140));
    await insertFinishes(
      vexo,
      day,
      Array.from({ length: 120 }, (_, i) => [i + 1, i + 1] as [number, number]),
    );
    await openCapture(page, vexo, day);
    await expect(scanField(page)).toBeFocused();
    await expect(row(page, 120)).not.toBeInViewport();

    const first = coverageWhenShown(page, '#121 — Bib121 Runner121', { row: placeRow(121), '✓': `${placeRow(121)} button`, scanField: SCAN_FIELD });
    await scanBurst(page, [121]);
    expect(await first).toEqual({ drawn: 1, hidden: [] });

    // A burst piles up notifications: at most four are drawn, and none covers the newest row,
    // its time field or the scan field.
    const last = coverageWhenShown(page, '#130 — Bib130 Runner130', { row: placeRow(130), time: `${placeRow(130)} input`, scanField: SCAN_FIELD });
    await scanBurst(page, [122, 123, 124, 125, 126, 127, 128, 129, 130]);
    const afterBurst = await last;
    expect(afterBurst.hidden).toEqual([]);
    expect(afterBurst.drawn).toBeGreaterThan(1);
    expect(afterBurst.drawn).toBeLessThanOrEqual(4);
  });
}
