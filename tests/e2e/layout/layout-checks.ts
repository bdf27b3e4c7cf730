/** Checks of what a screen looks like, made in the page on its laid-out elements. */
import type { Locator } from '@playwright/test';

/**
 * Names every element within `root` that breaks the layout sideways: one that reaches past the
 * window's left or right edge, one that sticks out of the clipping box it is inside, a box that
 * scrolls sideways (but those matching `scrollsSideways`, with all they hold), and a text cut short
 * by an ellipsis or a line clamp without a tooltip that carries its full text. Empty when the
 * layout holds.
 */
export function sidewaysFaults(root: Locator, scrollsSideways = ''): Promise<string[]> {
  return root.evaluate((top, allowed) => {
    const slack = 1;
    const width = document.documentElement.clientWidth;
    const squeeze = (text: string | null | undefined) => (text ?? '').replace(/\s+/g, ' ').trim();
    const name = (el: Element) =>
      `<${el.tagName.toLowerCase()}${typeof el.className === 'string' && el.className ? ` class="${el.className}"` : ''}> "${squeeze(el.textContent).slice(0, 40)}"`;
    const cutShort = (style: CSSStyleDeclaration) => style.textOverflow === 'ellipsis' || style.webkitLineClamp !== 'none';

    /** The right edge of the padding box that clips `el`, and whether that box is a cut-short text. */
    type Clip = { right: number; text: boolean } | null;
    const clips = new Map<Element, Clip>();
    const clipOf = (el: Element): Clip => {
      if (clips.has(el)) return clips.get(el)!;
      const up = el.parentElement;
      let clip: Clip = null;
      // A fixed box is clipped by none of its ancestors.
      if (up && getComputedStyle(el).position !== 'fixed') {
        const style = getComputedStyle(up);
        if (style.overflowX === 'visible') clip = clipOf(up);
        else {
          const r = up.getBoundingClientRect();
          clip = { right: r.left + up.clientLeft + up.clientWidth, text: cutShort(style) };
        }
      }
      clips.set(el, clip);
      return clip;
    };

    const widest = (box: Element) => {
      let found = box;
      let right = -Infinity;
      for (const inner of box.querySelectorAll('*')) {
        const edge = inner.getBoundingClientRect().right;
        if (edge > right) [found, right] = [inner, edge];
      }
      return `${name(found)} to ${Math.round(right)}px`;
    };

    const faults: string[] = [];
    const root = document.documentElement;
    if (root.scrollWidth > width + slack) faults.push(`the page scrolls sideways to ${root.scrollWidth}px`);
    const reported = new Set<Element>();
    for (const el of [top, ...top.querySelectorAll('*')]) {
      // Only the outermost element of a fault is named.
      if (el.parentElement && reported.has(el.parentElement)) {
        reported.add(el);
        continue;
      }
      const box = allowed ? el.parentElement?.closest(allowed) : null;
      const style = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      if (box || style.visibility === 'hidden' || (r.width === 0 && r.height === 0)) continue;
      const clip = clipOf(el);
      let fault = '';
      if (clip?.text) continue;
      if (r.right > width + slack || r.left < -slack) fault = `reaches ${Math.round(r.left)}–${Math.round(r.right)}px in a ${width}px window`;
      else if (clip && r.right > clip.right + slack) fault = `sticks out of its box: ${Math.round(r.right)}px past ${Math.round(clip.right)}px`;
      const scrolls = style.overflowX === 'auto' || style.overflowX === 'scroll';
      if (!fault && scrolls && el.scrollWidth > el.clientWidth + slack && !(allowed && el.matches(allowed)))
        fault = `scrolls sideways (${el.scrollWidth}px in ${el.clientWidth}px), widest: ${widest(el)}`;
      const cut =
        (style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + slack) ||
        (style.webkitLineClamp !== 'none' && el.scrollHeight > el.clientHeight + slack);
      if (!fault && cut && squeeze(el.closest('[title]')?.getAttribute('title')) !== squeeze(el.textContent))
        fault = 'is cut short but has no tooltip with its full text';
      if (fault) {
        faults.push(`${name(el)} ${fault}`);
        reported.add(el);
      }
    }
    return faults;
  }, scrollsSideways);
}

/** Names every button of the dialog's header and footer that is not wholly inside the window and the dialog. */
export function dialogButtonsOutside(dialog: Locator): Promise<string[]> {
  return dialog.evaluate((box) => {
    const outer = box.getBoundingClientRect();
    const inside = (r: DOMRect, o: { left: number; top: number; right: number; bottom: number }) =>
      r.left >= o.left - 1 && r.top >= o.top - 1 && r.right <= o.right + 1 && r.bottom <= o.bottom + 1;
    const windowBox = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    return [...box.querySelectorAll('.modal-header button, .modal-footer button')]
      .filter((button) => {
        const r = button.getBoundingClientRect();
        return !inside(r, windowBox) || !inside(r, outer);
      })
      .map((button) => `"${button.textContent?.trim()}" at ${JSON.stringify(button.getBoundingClientRect())}`);
  });
}
