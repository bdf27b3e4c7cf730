/**
 * A keyboard-wedge scanner types a label's characters and Enter faster than any person, into
 * whatever holds the keyboard focus. This routes the keys of the capture screen so that a scan is
 * taken whole wherever the focus is: a burst goes to the scan path in one piece, never split
 * between the scan field and another element, merged with the next, or cut to its tail.
 *
 * Keys typed while a field of its own (a row's time, the assign dialog's bib) has the focus are
 * held for a moment: if they turn out to be a burst ending in Enter they are a scan, else they go
 * into that field as typed. Every other key of a character goes to the scan field, wherever the
 * focus is (a button, a row, a confirmation box), and a burst's Enter records it.
 */

/**
 * Keys of one burst follow each other within this. Measured in the desktop window (2 ms a key, 5
 * scans a second; bench/desktop/run-bursts): gaps of 3 ms typically and 17 ms at the most, also
 * on a busy machine; a person's keys come 60 ms apart and more.
 */
export const BURST_KEY_GAP_MS = 40;
/** The fewest characters before Enter that make a burst into a field a scan, not typing. */
export const BURST_MIN_LENGTH = 3;

/**
 * A burst into the scan field is taken apart from what a person typed there before it only when it
 * is as long as a label at the least (labels carry six digits): keys that a busy machine delivers
 * bunched together are not cut out of a person's entry.
 */
const LABEL_MIN_LENGTH = 5;

/**
 * Where the keys of the current run go. A run of keys to the scan field starts at `from`, the
 * length of what a person had typed there before it, and counts its keys; while the screen has no
 * scan field yet (its race still loading) they are kept in `text`.
 */
type Route = { to: 'scan'; from: number; keys: number; text: string } | { to: 'field'; field: HTMLInputElement; held: string };

export type ScannerKeys = {
  /** The scan field, which takes every character typed outside a field of its own. */
  scanField: () => HTMLInputElement | undefined;
  /** Called with the text of a scan when a burst ends, or when Enter is pressed for the scan field. */
  onScan: (text: string) => void;
};

/** Held down with a character (Shift for ":"), never ending a burst on their own. */
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock']);

const isChar = (event: KeyboardEvent) => event.key.length === 1 && event.key !== ' ' && !event.ctrlKey && !event.altKey && !event.metaKey;

const isTextField = (element: Element | null): element is HTMLInputElement =>
  element instanceof HTMLInputElement && ['text', 'number', 'search', ''].includes(element.type) && !element.readOnly;

/**
 * Inserts typed text at the field's caret as the browser would, and tells the field's listeners.
 * Answers where the text went, so that it can be taken back; null when the field takes nothing.
 */
function typeInto(field: HTMLInputElement, text: string): number | null {
  if (!field.isConnected || field.disabled) return null;
  let at = field.value.length;
  if (field.type === 'number') field.value += text;
  else {
    if (document.activeElement === field) at = field.selectionStart ?? at;
    const end = document.activeElement === field ? (field.selectionEnd ?? at) : at;
    field.setRangeText(text, at, end, 'end');
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
  return at;
}

/** Takes back text that `typeInto` put at `at`, if the field still holds it there. */
function takeBack(field: HTMLInputElement, at: number, text: string): boolean {
  if (!field.isConnected || field.value.slice(at, at + text.length) !== text) return false;
  field.value = field.value.slice(0, at) + field.value.slice(at + text.length);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

/** Installs the routing on the window for as long as the screen is shown; answers the removal. */
export function routeScannerKeys({ scanField, onScan }: ScannerKeys): () => void {
  let route: Route | null = null;
  let lastKeyAt = -Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;

  // Held text that the timer let into its field; the next key of the same burst takes it back.
  let letIn: { field: HTMLInputElement; at: number; text: string } | null = null;

  const release = (byTimer = false) => {
    clearTimeout(timer);
    timer = undefined;
    letIn = null;
    if (route?.to === 'field' && route.held !== '') {
      const at = typeInto(route.field, route.held);
      if (byTimer && at !== null) letIn = { field: route.field, at, text: route.held };
    }
    route = null;
  };

  // Held keys go into their field once no key has followed. A timer that comes late found the
  // page busy, and keys of the same burst may still be waiting behind it: it looks once more.
  const releaseLater = (wait = BURST_KEY_GAP_MS) => {
    clearTimeout(timer);
    const due = performance.now() + wait;
    timer = setTimeout(() => {
      const late = performance.now() - due > BURST_KEY_GAP_MS;
      if (late || performance.now() - lastKeyAt <= BURST_KEY_GAP_MS) releaseLater();
      else release(true);
    }, wait);
  };

  // A key stamped as part of the burst whose start was let into the field arrived late: the
  // start comes back out of the field and the burst goes on.
  const resumeBurst = (fast: boolean) => {
    const back = letIn;
    letIn = null;
    if (!fast || route !== null || back === null || !takeBack(back.field, back.at, back.text)) return;
    route = { to: 'field', field: back.field, held: back.text };
  };

  // A burst is taken alone: what a person had typed into the scan field before it stays there.
  const takeScan = (burst: boolean) => {
    const field = scanField();
    if (route?.to !== 'scan') return;
    if (!field) {
      // A runner scanned before the race has loaded: the scan waits for it.
      const text = route.text;
      route = null;
      if (burst) onScan(text);
      return;
    }
    const from = burst && route.keys >= LABEL_MIN_LENGTH ? route.from : 0;
    const text = field.value.slice(from);
    field.value = field.value.slice(0, from);
    route = null;
    onScan(text);
  };

  const onKeydown = (event: KeyboardEvent) => {
    if (event.isComposing || MODIFIERS.has(event.key)) return;
    const fast = event.timeStamp - lastKeyAt <= BURST_KEY_GAP_MS;
    const field = scanField();
    // A label may hold a space ("T 12:34.5"): within a burst it is one of its characters, never a
    // press of the focused button nor the end of the scan.
    const char = isChar(event) || (event.key === ' ' && fast && route !== null && !event.ctrlKey && !event.altKey && !event.metaKey);

    if (char || event.key === 'Enter') resumeBurst(fast);

    if (char) {
      lastKeyAt = event.timeStamp;
      if (!fast || route === null) {
        release();
        const focused = document.activeElement;
        route =
          isTextField(focused) && focused !== field
            ? { to: 'field', field: focused, held: '' }
            : { to: 'scan', from: field?.value.length ?? 0, keys: 0, text: '' };
      }
      if (route.to === 'field') {
        event.preventDefault();
        route.held += event.key;
        releaseLater();
      } else {
        route.keys += 1;
        if (!field) {
          event.preventDefault();
          route.text += event.key;
        } else if (document.activeElement !== field) {
          event.preventDefault();
          typeInto(field, event.key);
        }
      }
      return;
    }

    if (event.key === 'Enter' && route !== null) {
      lastKeyAt = event.timeStamp;
      if (route.to === 'field') {
        if (fast && route.held.length >= BURST_MIN_LENGTH) {
          const text = route.held;
          route.held = '';
          release();
          event.preventDefault();
          event.stopImmediatePropagation();
          onScan(text);
          return;
        }
        // Typed by a person: the field gets its text, then its own Enter.
        release();
        return;
      }
      const burst = fast && route.keys >= BURST_MIN_LENGTH;
      const typedBefore = burst && route.keys >= LABEL_MIN_LENGTH && route.from > 0;
      if (field && document.activeElement === field && !typedBefore) {
        route = null;
        return;
      }
      if (field?.value.trim() || fast) {
        // The Enter of what was typed for the scan field, never an answer to a box or a button.
        event.preventDefault();
        event.stopImmediatePropagation();
        takeScan(burst);
      }
      route = null;
      return;
    }

    // Any other key ends a burst; what was held goes first, so the key acts after it.
    release();
  };

  window.addEventListener('keydown', onKeydown, true);
  return () => {
    window.removeEventListener('keydown', onKeydown, true);
    release();
  };
}
