import { describe, expect, it } from 'vitest';
import { initialKeyState, routeKey, scanFieldShown, wakeUp, type Focus, type KeyState, type Routed, type TimedKey } from './key-routing';

/**
 * The capture screen as far as keys go: the scan field, two time fields and the assign dialog's
 * bib field (typing appends, the caret at the end), a button and the page. A step is a key stamped
 * `at` and handled at `handledAt` (later on a busy machine), a move of the focus, or the scan field
 * drawn once the race has loaded. Wake-ups come when due, or `wakeLateBy` later.
 */
type FieldName = 'time1' | 'time2' | 'bib';
type FocusName = FieldName | 'scan-field' | 'button' | 'page';
type KeyStep = { key: string; code: string; at: number; handledAt?: number; command?: boolean };
type Step = KeyStep | { focus: FocusName } | { show: 'scan-field' };

type Screen = { scanField: string | null; fields: Record<FieldName, string>; focus: FocusName };
type Seen = {
  scans: string[];
  scanField: string | null;
  fields: Partial<Record<FieldName, string>>;
  /** Enters left to the focused element: a time field's save, a button's press. */
  ownEnters: FocusName[];
};

const SHIFTED_DIGITS = ')!@#$%^&*(';
/** A French layout: its digit keys give these without Shift. */
const AZERTY_DIGITS = 'à&é"\'(-è_ç';

function codeOf(char: string): string {
  if (/[0-9]/.test(char)) return `Digit${char}`;
  if (/[a-z]/i.test(char)) return `Key${char.toUpperCase()}`;
  return { ':': 'Semicolon', '.': 'Period', ' ': 'Space', '\n': 'Enter' }[char] ?? 'Unidentified';
}

/** The text typed key by key from `start`, `gap` ms apart; "\n" is Enter. */
function typed(text: string, start: number, gap: number, how: { keys?: string } = {}): KeyStep[] {
  return [...text].map((char, i) => {
    const digit = /[0-9]/.test(char) ? Number(char) : -1;
    const key = char === '\n' ? 'Enter' : digit >= 0 && how.keys ? how.keys[digit] : char;
    return { key, code: codeOf(char), at: start + i * gap };
  });
}

/** Every key after the first handled from `from` on, one a millisecond, as a page busy meanwhile delivers them. */
const handledLate = (keys: KeyStep[], from: number): KeyStep[] => keys.map((key, i) => (i === 0 ? key : { ...key, handledAt: from + i }));

const burst = (label: string, start: number, gap = 2, how: { keys?: string } = {}) => typed(`${label}\n`, start, gap, how);

function play(steps: Step[], start: Partial<Screen> = {}, wakeLateBy = 0): Seen {
  const screen: Screen = { scanField: '', fields: { time1: '', time2: '', bib: '' }, focus: 'scan-field', ...start };
  const seen: Seen = { scans: [], scanField: null, fields: {}, ownEnters: [] };
  const touched = new Set<FieldName>();
  let state: KeyState<FieldName> = initialKeyState();
  let clock = -Infinity;

  const focus = (): Focus<FieldName> => {
    const on = screen.focus;
    if (on === 'scan-field') return screen.scanField === null ? { on: 'elsewhere' } : { on: 'scan-field' };
    if (on === 'button' || on === 'page') return { on: 'elsewhere' };
    return { on: 'field', field: on, beforeCaret: screen.fields[on] };
  };
  const write = (into: 'scan-field' | FieldName, text: string) => {
    if (into === 'scan-field') screen.scanField = (screen.scanField ?? '') + text;
    else {
      screen.fields[into] += text;
      touched.add(into);
    }
  };
  const apply = (routed: Routed<FieldName>) => {
    state = routed.state;
    for (const effect of routed.effects) {
      if (effect.do === 'type') write(effect.into, effect.text);
      else if (effect.do === 'take-back') {
        expect(screen.fields[effect.from].endsWith(effect.text)).toBe(true);
        screen.fields[effect.from] = screen.fields[effect.from].slice(0, -effect.text.length);
      } else if (effect.do === 'set-scan-field') screen.scanField = effect.text;
      else if (effect.do === 'scan') seen.scans.push(effect.text);
    }
  };
  // A wake-up fires when due (late on a busy page), before any key handled after it.
  const wakeUntil = (time: number) => {
    while (state.wakeAt !== null && state.wakeAt + wakeLateBy <= time) {
      clock = Math.max(clock, state.wakeAt + wakeLateBy);
      apply(wakeUp(state, clock));
    }
  };

  for (const step of steps) {
    if ('focus' in step) screen.focus = step.focus;
    else if ('show' in step) {
      screen.scanField = '';
      apply(scanFieldShown(state));
    } else {
      const handledAt = step.handledAt ?? step.at;
      wakeUntil(handledAt);
      clock = Math.max(clock, handledAt);
      const routed = routeKey(state, step, { focus: focus(), scanText: screen.scanField });
      apply(routed);
      if (routed.fate !== 'default') continue;
      const on = screen.focus;
      if (step.key === 'Enter') seen.ownEnters.push(on);
      else if (step.key.length === 1 && !step.command && on !== 'button' && on !== 'page') write(on, step.key);
    }
  }
  wakeUntil(Infinity);
  seen.scanField = screen.scanField;
  for (const name of touched) seen.fields[name] = screen.fields[name];
  return seen;
}

type Row = { name: string; start?: Partial<Screen>; steps: Step[]; wakeLateBy?: number; expected: Partial<Seen> };

const SCANNED_45 = { scans: ['000045'], scanField: '', fields: {}, ownEnters: [] };

const rows: Row[] = [
  // Bursts, wherever the focus is.
  ...[2, 8, 17].map((gap) => ({ name: `a burst at ${gap} ms a key into the scan field`, steps: burst('000045', 0, gap), expected: SCANNED_45 })),
  { name: 'a burst into a time field leaves the field as it was', start: { focus: 'time1' }, steps: burst('000045', 0), expected: SCANNED_45 },
  { name: 'a burst into the assign dialog’s bib field', start: { focus: 'bib' }, steps: burst('000045', 0), expected: SCANNED_45 },
  { name: 'a burst while a button has the focus presses nothing', start: { focus: 'button' }, steps: burst('000045', 0), expected: SCANNED_45 },
  { name: 'a burst while a row or the page has the focus', start: { focus: 'page' }, steps: burst('000045', 0, 17), expected: SCANNED_45 },
  {
    name: 'a time label with a space, while a button has the focus, is one scan',
    start: { focus: 'button' },
    steps: burst('T 12:34.5', 0),
    expected: { scans: ['T 12:34.5'], scanField: '', ownEnters: [] },
  },
  {
    name: 'a time label with a space, into the scan field, is one scan',
    steps: burst('T 13:10', 0),
    expected: { scans: ['T 13:10'], scanField: '', ownEnters: [] },
  },
  {
    name: 'entries typed faster than they are stored are each one entry, in order',
    steps: typed('45\n45\n7\n000123\n88\n7\n12\n', 0, 1),
    expected: { scans: ['45', '45', '7', '000123', '88', '7', '12'], scanField: '' },
  },
  {
    name: 'two labels one after the other are two scans, neither cut nor merged',
    start: { focus: 'page' },
    steps: [...burst('000174', 0), ...burst('000007', 200)],
    expected: { scans: ['000174', '000007'], scanField: '' },
  },
  {
    name: 'a short burst (two keys and Enter) typed into the scan field is still the field’s entry',
    steps: typed('45\n', 0, 0),
    expected: { scans: ['45'], scanField: '', ownEnters: [] },
  },

  // A person's keys.
  ...[60, 120, 150].map((gap) => ({
    name: `a bib typed at ${gap} ms a key into the scan field is entered by its Enter`,
    steps: typed('45\n', 0, gap),
    expected: { scans: ['45'], scanField: '', ownEnters: [] },
  })),
  {
    name: 'a time typed at a person’s pace goes into its field, and its Enter is the field’s own',
    start: { focus: 'time1' },
    steps: typed('10:42\n', 0, 120),
    expected: { scans: [], fields: { time1: '10:42' }, ownEnters: ['time1'] },
  },
  {
    name: 'typed at a person’s pace outside a field, keys go to the scan field',
    start: { focus: 'page' },
    steps: typed('12', 0, 120),
    expected: { scans: [], scanField: '12', fields: {} },
  },
  {
    name: 'Enter on a focused button with nothing typed is the button’s',
    start: { focus: 'button', scanField: '45' },
    steps: typed('\n', 0, 0),
    expected: { scans: [], scanField: '45', ownEnters: ['button'] },
  },
  {
    name: 'a shortcut is no character',
    start: { focus: 'page' },
    steps: [{ key: 'a', code: 'KeyA', at: 0, command: true }],
    expected: { scans: [], scanField: '' },
  },

  // Bursts and a person together.
  {
    name: 'a burst right after a person’s keys in the scan field is taken alone; the typed text stays',
    steps: [...typed('12', 0, 120), ...burst('000045', 300)],
    expected: { scans: ['000045'], scanField: '12' },
  },
  {
    name: 'keys a busy machine delivers bunched are not cut out of a person’s entry',
    steps: [...typed('12', 0, 120), ...typed('345\n', 300, 1)],
    expected: { scans: ['12345'], scanField: '' },
  },
  {
    name: 'a burst in the middle of a typed time is a scan and leaves the time whole',
    start: { focus: 'time1' },
    steps: [...typed('10:', 0, 120), ...burst('000007', 400), ...typed('42\n', 600, 120)],
    expected: { scans: ['000007'], fields: { time1: '10:42' }, ownEnters: ['time1'] },
  },
  {
    name: 'a click beside a time field, then a typed time, is an entry of the scan field (never a time)',
    start: { focus: 'page' },
    steps: typed('7:42\n', 0, 120),
    expected: { scans: ['7:42'], scanField: '', ownEnters: [] },
  },

  // Read by the keys' codes.
  {
    name: 'a burst while the official holds Shift for a time’s ":" reads its digits; the ":" stays with the time',
    start: { focus: 'time1' },
    steps: [...typed('06:', 0, 150), ...burst('000404', 360, 2, { keys: SHIFTED_DIGITS }), ...typed('42\n', 600, 150)],
    expected: { scans: ['000404'], fields: { time1: '06:42' }, ownEnters: ['time1'] },
  },
  {
    name: 'a burst with Shift held, into the scan field',
    steps: burst('000404', 0, 2, { keys: SHIFTED_DIGITS }),
    expected: { scans: ['000404'], scanField: '' },
  },
  {
    name: 'a burst on a layout whose digit keys need Shift, while a button has the focus',
    start: { focus: 'button' },
    steps: burst('000123', 0, 2, { keys: AZERTY_DIGITS }),
    expected: { scans: ['000123'], scanField: '', ownEnters: [] },
  },
  {
    name: 'a shifted burst after a person’s text in the scan field keeps the text and reads the digits',
    steps: [...typed('12', 0, 120), ...burst('000404', 300, 2, { keys: SHIFTED_DIGITS })],
    expected: { scans: ['000404'], scanField: '12' },
  },
  {
    name: 'what a person types with Shift stays as typed',
    start: { focus: 'time1' },
    steps: typed('1', 0, 0, { keys: SHIFTED_DIGITS }),
    expected: { scans: [], fields: { time1: '!' } },
  },

  // While the race is loading (no scan field yet).
  {
    name: 'a burst while loading is scanned, and the field is empty once shown',
    start: { scanField: null, focus: 'page' },
    steps: [...burst('000045', 0), { show: 'scan-field' }],
    expected: { scans: ['000045'], scanField: '' },
  },
  {
    name: 'a bib typed at a person’s pace while loading is entered by its Enter',
    start: { scanField: null, focus: 'page' },
    steps: [...typed('45\n', 0, 120), { show: 'scan-field' }],
    expected: { scans: ['45'], scanField: '' },
  },
  {
    name: 'a bib begun while loading is in the scan field once shown, and entered by its Enter',
    start: { scanField: null, focus: 'page' },
    steps: [...typed('4', 0, 120), { show: 'scan-field' }, { focus: 'scan-field' }, ...typed('5\n', 200, 120)],
    expected: { scans: ['45'], scanField: '' },
  },
  {
    name: 'a shifted burst while loading',
    start: { scanField: null, focus: 'page' },
    steps: [...burst('000404', 0, 2, { keys: SHIFTED_DIGITS }), { show: 'scan-field' }],
    expected: { scans: ['000404'], scanField: '' },
  },

  // A busy machine.
  {
    name: 'a wake-up that comes late, the page busy, looks once more and lets nothing into the field',
    start: { focus: 'time2' },
    steps: handledLate(burst('000045', 0), 101),
    wakeLateBy: 60,
    expected: SCANNED_45,
  },
  {
    name: 'keys of a burst handled after the wake-up let its start in take it back out of the field',
    start: { focus: 'time2' },
    steps: handledLate(burst('000045', 0), 90),
    expected: { ...SCANNED_45, fields: { time2: '' } },
  },
  {
    name: 'a person’s key after the wake-up let the held key in stays in the field',
    start: { focus: 'time2' },
    steps: typed('12\n', 0, 100),
    expected: { scans: [], fields: { time2: '12' }, ownEnters: ['time2'] },
  },
];

describe('keys of the capture screen', () => {
  it.each(rows)('$name', ({ steps, start, wakeLateBy, expected }) => {
    expect(play(steps, start, wakeLateBy)).toMatchObject(expected);
  });

  it('holds a field’s keys only until the gap of a burst has passed', () => {
    const at = { focus: { on: 'field', field: 'time1', beforeCaret: '' }, scanText: '' } as const;
    const held = routeKey(initialKeyState<string>(), { key: '1', code: 'Digit1', at: 100 }, at);
    expect(held.fate).toBe('prevent');
    expect(held.effects).toEqual([{ do: 'wake', at: 140 }]);
    expect(wakeUp(held.state, 139).effects).toEqual([{ do: 'wake', at: 179 }]);
    expect(wakeUp(held.state, 141).effects).toEqual([{ do: 'type', into: 'time1', text: '1' }]);
  });
});
