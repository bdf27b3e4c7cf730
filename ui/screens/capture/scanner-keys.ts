import { initialKeyState, routeKey, scanFieldShown, wakeUp, type KeyEffect, type KeyPlace, type Routed } from './key-routing';

/** The page's side of the key routing (key-routing.ts): it reads the focus and carries out what the routing decides. */
export type ScannerKeys = {
  /** The scan field, which takes every character typed outside a field of its own. */
  scanField: () => HTMLInputElement | undefined;
  /** Called with the text of a scan when a burst ends, or when Enter is pressed for the scan field. */
  onScan: (text: string) => void;
};

const isTextField = (element: Element | null): element is HTMLInputElement =>
  element instanceof HTMLInputElement && ['text', 'number', 'search', ''].includes(element.type) && !element.readOnly;

/** Where a number field's caret is cannot be read: it is taken to be at the end. */
const caretOf = (field: HTMLInputElement): number =>
  (document.activeElement === field && field.type !== 'number' ? field.selectionEnd : null) ?? field.value.length;

/** Inserts typed text at the field's caret as the browser would, and tells the field's listeners. */
function typeInto(field: HTMLInputElement, text: string): void {
  if (!field.isConnected || field.disabled) return;
  if (field.type === 'number') field.value += text;
  else {
    const focused = document.activeElement === field;
    const start = focused ? (field.selectionStart ?? field.value.length) : field.value.length;
    field.setRangeText(text, start, focused ? caretOf(field) : start, 'end');
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

function takeBack(field: HTMLInputElement, text: string): void {
  const caret = caretOf(field);
  if (!field.isConnected || field.value.slice(caret - text.length, caret) !== text) return;
  field.value = field.value.slice(0, caret - text.length) + field.value.slice(caret);
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

/**
 * Installs the routing on the window for as long as the screen is shown. Answers its removal and
 * the call for the moment the scan field is drawn.
 */
export function routeScannerKeys({ scanField, onScan }: ScannerKeys): { remove: () => void; scanFieldShown: () => void } {
  let state = initialKeyState<HTMLInputElement>();
  let timer: ReturnType<typeof setTimeout> | undefined;

  const place = (): KeyPlace<HTMLInputElement> => {
    const field = scanField();
    const focused = document.activeElement;
    const focus =
      field !== undefined && focused === field
        ? ({ on: 'scan-field' } as const)
        : isTextField(focused)
          ? ({ on: 'field', field: focused, beforeCaret: focused.value.slice(0, caretOf(focused)) } as const)
          : ({ on: 'elsewhere' } as const);
    return { focus, scanText: field?.value ?? null };
  };

  const perform = (effect: KeyEffect<HTMLInputElement>) => {
    const field = scanField();
    if (effect.do === 'type') {
      const into = effect.into === 'scan-field' ? field : effect.into;
      if (into) typeInto(into, effect.text);
    } else if (effect.do === 'take-back') takeBack(effect.from, effect.text);
    else if (effect.do === 'set-scan-field') {
      if (field) field.value = effect.text;
    } else if (effect.do === 'scan') onScan(effect.text);
    else {
      clearTimeout(timer);
      timer = setTimeout(() => apply(wakeUp(state, performance.now())), Math.max(0, effect.at - performance.now()));
    }
  };

  const apply = (routed: Routed<HTMLInputElement>, event?: KeyboardEvent) => {
    state = routed.state;
    if (routed.fate !== 'default') event?.preventDefault();
    if (routed.fate === 'stop') event?.stopImmediatePropagation();
    for (const effect of routed.effects) perform(effect);
  };

  const onKeydown = (event: KeyboardEvent) => {
    const key = {
      key: event.key,
      code: event.code,
      at: event.timeStamp,
      command: event.ctrlKey || event.altKey || event.metaKey,
      composing: event.isComposing,
    };
    apply(routeKey(state, key, place()), event);
  };

  window.addEventListener('keydown', onKeydown, true);
  return {
    remove: () => {
      window.removeEventListener('keydown', onKeydown, true);
      clearTimeout(timer);
    },
    scanFieldShown: () => apply(scanFieldShown(state)),
  };
}
