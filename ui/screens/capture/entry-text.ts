/** Digits with ":" (7:42, 12:34.5, 1:02:03): a time typed where no time field had the focus. */
const TIME_SHAPED = /^\d+:[\d:.]*$/;

/**
 * A scanned or typed bib: the optional sign and digits at the start of the text, the rest
 * ignored, so a label's zero-padded 000123 reads 123. Null when the text does not begin with a
 * number, or has the form of a time, which would otherwise record the runner of its minutes.
 */
export function readBib(text: string): number | null {
  if (TIME_SHAPED.test(text)) return null;
  const bib = Number.parseInt(text, 10);
  return Number.isNaN(bib) ? null : bib;
}

/** A scanned time keeps only its digits and colons; a decimal point goes with the rest. */
export function cleanScannedTime(text: string): string {
  return text.replace(/[^0-9:]/g, '');
}

/** A typed finish time: h:mm:ss or m:ss (minutes and hours of one or two digits), with optional tenths. */
export function isTimeText(text: string): boolean {
  return /^(\d{1,2}:[0-5]\d|\d{1,2}):[0-5]\d(\.\d)?$/.test(text);
}
