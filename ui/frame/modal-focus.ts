import type { Attachment } from 'svelte/attachments';

/**
 * Makes the element a modal dialog's keyboard owner, for as long as it is in the page: everything
 * behind it turns inert, its first field (else its first control below the header) takes the
 * focus, Tab and Shift+Tab wrap around inside it, Escape calls `onEscape` (the dialog's Cancel),
 * and on closing the focus goes back to `returnFocus()` or, without one, to whatever held it when
 * the dialog opened.
 */
export function modalFocus(onEscape: () => void, returnFocus?: () => HTMLElement | null | undefined): Attachment<HTMLElement> {
  return (dialog) => {
    const opener = document.activeElement;
    const release = inertAllBut(dialog);
    openDialogs.push(dialog);
    firstFocus(dialog)?.focus();

    const onKeydown = (event: KeyboardEvent) => {
      if (openDialogs.at(-1) !== dialog) return;
      if (event.key === 'Tab') wrapTab(dialog, event);
      else if (event.key === 'Escape' && !event.isComposing && !event.defaultPrevented) {
        event.preventDefault();
        onEscape();
      }
    };
    document.addEventListener('keydown', onKeydown);

    return () => {
      document.removeEventListener('keydown', onKeydown);
      openDialogs.splice(openDialogs.indexOf(dialog), 1);
      release();
      const target = returnFocus?.() ?? opener;
      if (target instanceof HTMLElement && target.isConnected) target.focus();
    };
  };
}

/** Open dialogs, the one on top last: only that one answers Tab and Escape. */
const openDialogs: HTMLElement[] = [];

const CONTROLS = 'a[href], button, input, select, textarea, [tabindex]';
const FIELDS = 'input, select, textarea';

function focusable(within: HTMLElement, selector = CONTROLS): HTMLElement[] {
  return [...within.querySelectorAll<HTMLElement>(selector)].filter(
    (el) => el.tabIndex >= 0 && !el.matches(':disabled') && el.getClientRects().length > 0,
  );
}

function firstFocus(dialog: HTMLElement): HTMLElement | undefined {
  const controls = focusable(dialog);
  return focusable(dialog, FIELDS)[0] ?? controls.find((el) => !el.closest('.modal-header')) ?? controls[0];
}

/** Inside the dialog the browser moves the focus itself; only at its ends is it turned round. */
function wrapTab(dialog: HTMLElement, event: KeyboardEvent): void {
  const controls = focusable(dialog);
  const first = controls[0];
  const last = controls.at(-1);
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const current = document.activeElement;
  const outside = !(current instanceof Node) || !dialog.contains(current);
  if (event.shiftKey && (outside || current === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (outside || current === last)) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * Marks inert every element beside the dialog's line of ancestors, except live regions (the
 * notifications stay announced). Answers the undoing, which touches only what it marked.
 */
function inertAllBut(dialog: HTMLElement): () => void {
  const marked: HTMLElement[] = [];
  for (let node: HTMLElement = dialog; node !== document.body && node.parentElement; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || !(sibling instanceof HTMLElement)) continue;
      if (sibling.inert || sibling.hasAttribute('aria-live')) continue;
      sibling.inert = true;
      marked.push(sibling);
    }
  }
  return () => {
    for (const el of marked) el.inert = false;
  };
}
