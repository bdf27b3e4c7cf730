/**
 * A keyboard-wedge scanner types a label's characters and Enter faster than any person, into
 * whatever holds the keyboard focus. This decides, key by key, where the keys of the capture
 * screen go, so that a scan is taken whole wherever the focus is: never split between the scan
 * field and another element, merged with the next, cut to its tail or read shifted.
 *
 * Keys typed while a field of its own (a row's time, the assign dialog's bib) has the focus are
 * held for a moment: if they turn out to be a burst ending in Enter they are a scan, else they go
 * into that field as typed. Every other key of a character goes to the scan field, wherever the
 * focus is (a button, a row, a confirmation box), and a burst's Enter records it.
 *
 * Pure: the state, a key with its time stamp and where the focus is come in; the new state, what
 * to do with the page and what becomes of the key come out.
 */

/**
 * Keys of one burst follow each other within this. Measured in the desktop window (2 ms a key, 5
 * scans a second; bench/desktop/run-bursts): gaps of 3 ms typically and 17 ms at the most, also
 * on a busy machine; a person's keys come 60 ms apart and more.
 */
const BURST_KEY_GAP_MS = 40;
/** The fewest characters before Enter that make a burst a scan, not typing. */
const BURST_MIN_LENGTH = 3;
/**
 * A burst into the scan field is taken apart from what a person typed there before it only when it
 * is as long as a label at the least (labels carry six digits): keys that a busy machine delivers
 * bunched together are not cut out of a person's entry.
 */
const LABEL_MIN_LENGTH = 5;

/** Held down with a character (Shift for ":"), never ending a burst on their own. */
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock']);

export type TimedKey = {
  key: string;
  /** The physical key (`KeyboardEvent.code`): a digit key reads as its digit whatever the modifiers or the layout. */
  code: string;
  /** The key's time stamp. */
  at: number;
  /** Control, Alt or Meta held: a shortcut, never a character. */
  command?: boolean;
  composing?: boolean;
};

/** Where the keyboard focus is; for a field of its own, with the text before its caret. */
export type Focus<F> = { on: 'scan-field' } | { on: 'field'; field: F; beforeCaret: string } | { on: 'elsewhere' };

/** The focus and the scan field's text; null while the screen has no scan field (its race still loading). */
export type KeyPlace<F> = { focus: Focus<F>; scanText: string | null };

/**
 * The keys of the current run: to the scan field from `from` (the length of what was typed there
 * before it), or held for a field of its own. `codes` is the run read by its keys' codes.
 */
type Run<F> = { to: 'scan'; from: number; keys: number; codes: string } | { to: 'field'; field: F; held: string; codes: string };

export type KeyState<F> = {
  run: Run<F> | null;
  lastKeyAt: number;
  /** When the held keys go into their field unless another key has come; null when nothing is held. */
  wakeAt: number | null;
  /** Held text that the wake-up let into its field; a key of the same burst that arrives late takes it back. */
  letIn: { field: F; text: string; codes: string } | null;
  /** The scan field's text while it is not shown yet: kept for it, whether scanned or typed. */
  typedAhead: string;
};

export type KeyEffect<F> =
  /** Insert the text at the field's caret, as the browser would. */
  | { do: 'type'; into: 'scan-field' | F; text: string }
  /** Remove the text just before the field's caret. */
  | { do: 'take-back'; from: F; text: string }
  | { do: 'set-scan-field'; text: string }
  | { do: 'scan'; text: string }
  /** Route a wake-up at this time (it replaces any earlier one). */
  | { do: 'wake'; at: number };

/** The key event's own fate: the browser's handling, none, or none and no other listener either. */
export type KeyFate = 'default' | 'prevent' | 'stop';

export type Routed<F> = { state: KeyState<F>; effects: KeyEffect<F>[]; fate: KeyFate };

export const initialKeyState = <F>(): KeyState<F> => ({ run: null, lastKeyAt: -Infinity, wakeAt: null, letIn: null, typedAhead: '' });

const digitOf = (code: string): string | undefined => /^(?:Digit|Numpad)([0-9])$/.exec(code)?.[1];

/** One step of routing: a copy of the state to change, the effects so far and the key's fate. */
class Step<F> {
  readonly state: KeyState<F>;
  readonly effects: KeyEffect<F>[] = [];
  fate: KeyFate = 'default';

  constructor(state: KeyState<F>) {
    this.state = { ...state };
  }

  done(): Routed<F> {
    return { state: this.state, effects: this.effects, fate: this.fate };
  }

  /** Held keys go into their field as typed; by a wake-up, they may still be taken back. */
  release(byWakeUp = false): void {
    const run = this.state.run;
    this.state.wakeAt = null;
    this.state.letIn = null;
    this.state.run = null;
    if (run?.to !== 'field' || run.held === '') return;
    this.effects.push({ do: 'type', into: run.field, text: run.held });
    if (byWakeUp) this.state.letIn = { field: run.field, text: run.held, codes: run.codes };
  }

  wakeAt(at: number): void {
    this.state.wakeAt = at;
    this.effects.push({ do: 'wake', at });
  }

  typeIntoScanField(text: string, place: KeyPlace<F>): void {
    if (place.scanText === null) this.state.typedAhead += text;
    else this.effects.push({ do: 'type', into: 'scan-field', text });
  }

  scan(text: string, keep: string, place: KeyPlace<F>): void {
    if (place.scanText === null) this.state.typedAhead = keep;
    else this.effects.push({ do: 'set-scan-field', text: keep });
    this.effects.push({ do: 'scan', text });
  }
}

export function routeKey<F>(state: KeyState<F>, key: TimedKey, place: KeyPlace<F>): Routed<F> {
  const step = new Step(state);
  if (key.composing || MODIFIERS.has(key.key)) return step.done();
  const s = step.state;
  const fast = key.at - s.lastKeyAt <= BURST_KEY_GAP_MS;
  // A label may hold a space ("T 12:34.5"): within a burst it is one of its characters, never a
  // press of the focused button nor the end of the scan.
  const char = !key.command && key.key.length === 1 && (key.key !== ' ' || (fast && s.run !== null));
  const enter = key.key === 'Enter';
  if (char || enter) resumeBurst(step, fast, place.focus);
  if (char) typeChar(step, key, fast, place);
  else if (enter) endRun(step, fast, key.at, place);
  // Any other key ends a run; what was held goes first, so the key acts after it.
  else step.release();
  return step.done();
}

/** A key stamped as part of the burst whose start a wake-up let into its field: the start comes back out, the burst goes on. */
function resumeBurst<F>(step: Step<F>, fast: boolean, focus: Focus<F>): void {
  const s = step.state;
  const back = s.letIn;
  s.letIn = null;
  if (!fast || s.run !== null || back === null) return;
  if (focus.on !== 'field' || focus.field !== back.field || !focus.beforeCaret.endsWith(back.text)) return;
  step.effects.push({ do: 'take-back', from: back.field, text: back.text });
  s.run = { to: 'field', field: back.field, held: back.text, codes: back.codes };
}

function typeChar<F>(step: Step<F>, key: TimedKey, fast: boolean, place: KeyPlace<F>): void {
  const s = step.state;
  s.lastKeyAt = key.at;
  if (!fast || s.run === null) {
    step.release();
    const { focus } = place;
    s.run =
      focus.on === 'field'
        ? { to: 'field', field: focus.field, held: '', codes: '' }
        : { to: 'scan', from: (place.scanText ?? s.typedAhead).length, keys: 0, codes: '' };
  }
  // A scanned number is read by its keys, so a Shift the official holds for a time's ":" cannot change it.
  const code = digitOf(key.code) ?? key.key;
  const run = s.run;
  if (run.to === 'field') {
    s.run = { ...run, held: run.held + key.key, codes: run.codes + code };
    step.fate = 'prevent';
    step.wakeAt(key.at + BURST_KEY_GAP_MS);
    return;
  }
  s.run = { ...run, keys: run.keys + 1, codes: run.codes + code };
  if (place.focus.on !== 'scan-field' || place.scanText === null) {
    step.fate = 'prevent';
    step.typeIntoScanField(key.key, place);
  }
}

function endRun<F>(step: Step<F>, fast: boolean, at: number, place: KeyPlace<F>): void {
  const s = step.state;
  const run = s.run;
  if (run !== null) s.lastKeyAt = at;
  if (run?.to === 'field') {
    if (fast && run.held.length >= BURST_MIN_LENGTH) {
      s.run = null;
      s.wakeAt = null;
      step.fate = 'stop';
      step.effects.push({ do: 'scan', text: run.codes });
      return;
    }
    // Typed by a person: the field gets its text, then its own Enter.
    step.release();
    return;
  }
  const onScanField = place.focus.on === 'scan-field';
  if (run === null && !onScanField) return;
  const value = place.scanText ?? s.typedAhead;
  const burst = run !== null && fast && run.keys >= BURST_MIN_LENGTH;
  s.run = null;
  // Outside the scan field, an Enter with nothing typed for it is the focused element's own.
  if (!onScanField && !burst && value.trim() === '') return;
  // The Enter of what was typed for the scan field, never an answer to a box or a button.
  step.fate = 'stop';
  if (!burst) {
    step.scan(value, '', place);
    return;
  }
  // A burst is taken alone: what a person had typed into the scan field before it stays there.
  // The run's own characters are read by their keys.
  const from = run.keys >= LABEL_MIN_LENGTH ? run.from : 0;
  step.scan(value.slice(from, run.from) + run.codes, value.slice(0, from), place);
}

/**
 * The wake-up routed by a 'wake' effect, at the time it came. One that comes late found the page
 * busy, and keys of the same burst may still be waiting behind it: it looks once more.
 */
export function wakeUp<F>(state: KeyState<F>, now: number): Routed<F> {
  const step = new Step(state);
  const due = step.state.wakeAt;
  if (due === null) return step.done();
  if (now - due > BURST_KEY_GAP_MS || now - step.state.lastKeyAt <= BURST_KEY_GAP_MS) step.wakeAt(now + BURST_KEY_GAP_MS);
  else step.release(true);
  return step.done();
}

/** The scan field has been drawn: what was typed for it meanwhile goes into it. */
export function scanFieldShown<F>(state: KeyState<F>): Routed<F> {
  const step = new Step(state);
  if (state.typedAhead !== '') {
    step.effects.push({ do: 'type', into: 'scan-field', text: state.typedAhead });
    step.state.typedAhead = '';
  }
  return step.done();
}
