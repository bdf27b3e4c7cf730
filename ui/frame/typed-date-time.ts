/**
 * The text of a date field (YYYY-MM-DD) or a time field (HH:MM) as the user types it: digits fill
 * each part and move on to the next, the separator comes by itself, and a finished text is read
 * as a real date or time of day, or refused with the message the field shows.
 */

export type DateTimeKind = 'date' | 'time';

type Part = {
  size: number;
  /** A separator typed after fewer digits pads them with zeros (9: gives 09:); not so for a year. */
  pads: boolean;
  /** A first digit above this can start no two-digit part: it is padded and moves on at once. */
  firstAtMost?: number;
};

// The last part has nowhere to move on to: a first digit too large there is left for the field to refuse.
const SHAPES: Record<DateTimeKind, { parts: Part[]; separator: string }> = {
  date: {
    parts: [
      { size: 4, pads: false },
      { size: 2, pads: true, firstAtMost: 1 },
      { size: 2, pads: true },
    ],
    separator: '-',
  },
  time: {
    parts: [
      { size: 2, pads: true, firstAtMost: 2 },
      { size: 2, pads: true },
    ],
    separator: ':',
  },
};

export const PLACEHOLDERS: Record<DateTimeKind, string> = { date: 'YYYY-MM-DD', time: 'HH:MM' };

export const PROBLEMS: Record<DateTimeKind, string> = {
  date: 'No such date: enter it as YYYY-MM-DD',
  time: 'No such time: enter it as HH:MM, from 00:00 to 23:59',
};

const SEPARATORS = '-/.: ';

/**
 * The field's text for what is typed in it: each part takes its digits in turn, and a separator
 * typed after a short part (9: or 2025-6-) pads it with a zero. While typing goes on
 * (`inserting`), a finished part is followed by the separator at once; a deletion never adds one.
 * Other characters are dropped. A text that cannot be read in the field's order (02/31/2025
 * in a date field) is left as typed, for the field to refuse.
 */
export function shapeTyped(kind: DateTimeKind, text: string, inserting: boolean): string {
  const { parts, separator } = SHAPES[kind];
  const filled = parts.map(() => '');
  let at = 0;
  for (const char of text) {
    if (at >= parts.length) break;
    const part = parts[at];
    if (char >= '0' && char <= '9') {
      if (filled[at].length === part.size) {
        at += 1;
        if (at >= parts.length) break;
      }
      filled[at] += char;
      const first = parts[at].firstAtMost;
      if (filled[at].length === 1 && first !== undefined && Number(char) > first) filled[at] = `0${char}`;
    } else if (SEPARATORS.includes(char)) {
      if (filled[at] === '' || (filled[at].length < part.size && !part.pads)) return text;
      filled[at] = filled[at].padStart(part.size, '0');
      at += 1;
    }
  }
  const used = filled.filter((part) => part !== '');
  const shaped = used.join(separator);
  const last = used.length - 1;
  const keepsSeparator = inserting || SEPARATORS.includes(text.at(-1) ?? '');
  const open = keepsSeparator && last >= 0 && last < parts.length - 1 && used[last].length === parts[last].size;
  return open ? shaped + separator : shaped;
}

/** Where the caret goes in the shaped text: at its end when it was at the typed text's end, else as far from the end as before. */
export function caretAfterShaping(typed: string, caret: number, shaped: string): number {
  if (caret >= typed.length) return shaped.length;
  return Math.max(0, Math.min(shaped.length, caret + shaped.length - typed.length));
}

/** The value a field's text stands for: the empty text for an empty field, else a real date or time of day, or null. */
export function readTyped(kind: DateTimeKind, text: string): string | null {
  if (text === '') return '';
  if (kind === 'time') {
    const m = /^(\d{2}):(\d{2})$/.exec(text);
    return m && Number(m[1]) < 24 && Number(m[2]) < 60 ? text : null;
  }
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (year < 1000 || month < 1 || month > 12 || day < 1) return null;
  const date = new Date(Date.UTC(2000, month - 1, day));
  date.setUTCFullYear(year);
  return date.getUTCMonth() === month - 1 && date.getUTCDate() === day ? text : null;
}
