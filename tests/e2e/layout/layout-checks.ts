/** Checks of what a screen looks like, made in the page on its laid-out elements. */
import type { Locator, Page } from '@playwright/test';

/**
 * Names every element that breaks the layout sideways: one that reaches past the window's left or
 * right edge, one that is cut by a clipping box it is inside, a box that scrolls sideways, and a
 * text cut with an ellipsis that has no tooltip with its full text. Empty when the layout holds.
 */
export function sidewaysFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const slack = 1;
    const width = document.documentElement.clientWidth;
    const name = (el: Element) => {
      const text = (el.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 40);
      return `<${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? ` class="${el.className}"` : ''}> "${text}"`;
    };
    const clipBox = (el: Element): DOMRect | null => {
      for (let up = el.parentElement; up; up = up.parentElement) {
        if (getComputedStyle(up).overflowX !== 'visible') {
          const r = up.getBoundingClientRect();
          return new DOMRect(r.left + up.clientLeft, r.top, up.clientWidth, r.height);
        }
      }
      return null;
    };
    const faults: string[] = [];
    if (document.documentElement.scrollWidth > width + slack) faults.push(`the page scrolls sideways to ${document.documentElement.scrollWidth}px`);
    const reported = new Set<Element>();
    for (const el of document.body.querySelectorAll('*')) {
      const style = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      if (style.visibility === 'hidden' || (r.width === 0 && r.height === 0)) continue;
      // Only the outermost element of a fault is named.
      if (el.parentElement && reported.has(el.parentElement)) {
        reported.add(el);
        continue;
      }
      let fault = '';
      if (r.right > width + slack || r.left < -slack) fault = `reaches ${Math.round(r.left)}–${Math.round(r.right)}px in a ${width}px window`;
      else {
        const clip = clipBox(el);
        if (clip && r.right > clip.right + slack) fault = `is cut at ${Math.round(clip.right)}px, its box ends at ${Math.round(r.right)}px`;
      }
      if (!fault && (style.overflowX === 'auto' || style.overflowX === 'scroll') && el.scrollWidth > el.clientWidth + slack)
        fault = `scrolls sideways (${el.scrollWidth}px in ${el.clientWidth}px)`;
      if (!fault && style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + slack) {
        const tip = el.closest('[title]')?.getAttribute('title');
        if (tip !== (el.textContent ?? '').trim()) fault = 'is cut with an ellipsis but has no tooltip with its full text';
      }
      if (fault) {
        faults.push(`${name(el)} ${fault}`);
        reported.add(el);
      }
    }
    return faults;
  });
}

/** Names every button of the dialog's header and footer that is not wholly inside the window and the dialog. */
export function dialogButtonsOutside(dialog: Locator): Promise<string[]> {
  return dialog.evaluate((box) => {
    const frame = box.querySelector('.modal') ?? box;
    const outer = frame.getBoundingClientRect();
    const inside = (r: DOMRect, o: { left: number; top: number; right: number; bottom: number }) =>
      r.left >= o.left - 1 && r.top >= o.top - 1 && r.right <= o.right + 1 && r.bottom <= o.bottom + 1;
    const windowBox = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    return [...frame.querySelectorAll('.modal-header button, .modal-footer button')]
      .filter((button) => {
        const r = button.getBoundingClientRect();
        return !inside(r, windowBox) || !inside(r, outer);
      })
      .map((button) => `"${button.textContent?.trim()}" at ${JSON.stringify(button.getBoundingClientRect())}`);
  });
}
