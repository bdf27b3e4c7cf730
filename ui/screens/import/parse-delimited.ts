/** A text with a header row: its header cells and the cells of each further line. */
export interface ParsedSource {
  headers: string[];
  rows: string[][];
}

type Delimiter = ',' | '\t';

const QUOTE = '"';

/** Whether a cell ends at this position: the delimiter, a line break (LF or CR LF) or the text's end. */
function endsCell(text: string, at: number, delimiter: Delimiter): boolean {
  const char = text[at];
  if (char === '\r') return text[at + 1] === '\n';
  return char === undefined || char === delimiter || char === '\n';
}

/**
 * The closing quote of a cell that opens with a quote at `open`: the first quote that is not one
 * of a doubled pair, when the cell ends right after it. -1 when there is none, so a stray quote
 * never swallows the lines after it.
 */
function closingQuote(text: string, open: number, delimiter: Delimiter): number {
  let from = open + 1;
  for (;;) {
    const at = text.indexOf(QUOTE, from);
    if (at < 0) return -1;
    if (text[at + 1] === QUOTE) {
      from = at + 2;
      continue;
    }
    return endsCell(text, at + 1, delimiter) ? at : -1;
  }
}

/**
 * A quoted cell as spreadsheets write it; doubled quotes vanish as every quote of a comma line
 * does, and a line break inside it (a multi-line cell) reads as one blank.
 */
function unquote(inside: string): string {
  return inside.replaceAll(QUOTE, '').replace(/[^\S\r\n]*\r?\n\s*/g, ' ');
}

/**
 * The rest of a cell within its line. In comma text a quote switches protection of commas on or
 * off and never reaches the cell, so an unclosed quote takes the rest of the line; in tab text a
 * quote is an ordinary character.
 */
function readPlainCell(text: string, start: number, delimiter: Delimiter): { cell: string; end: number } {
  let cell = '';
  let quoted = false;
  let at = start;
  for (; at < text.length; at++) {
    const char = text[at];
    if (char === '\n') break;
    if (char === QUOTE && delimiter === ',') quoted = !quoted;
    else if (char === delimiter && !quoted) break;
    else cell += char;
  }
  return { cell, end: at };
}

/** Every line's cells, trimmed; a quoted cell may span lines. */
function readRecords(text: string, delimiter: Delimiter): string[][] {
  const records: string[][] = [];
  let cells: string[] = [];
  let at = 0;
  for (;;) {
    let cell: string;
    const close = text[at] === QUOTE ? closingQuote(text, at, delimiter) : -1;
    if (close >= 0) {
      cell = unquote(text.slice(at + 1, close));
      at = close + 1;
      if (text[at] === '\r') at += 1; // the CR of a CR LF
    } else {
      ({ cell, end: at } = readPlainCell(text, at, delimiter));
    }
    cells.push(cell.trim());
    if (text[at] === delimiter) {
      at += 1;
      continue;
    }
    records.push(cells);
    cells = [];
    if (at >= text.length) return records;
    at += 1; // the line feed
  }
}

/** One comma-separated line. */
export function splitCsvLine(line: string): string[] {
  return readRecords(line, ',')[0];
}

const isBlank = (cells: readonly string[]) => cells.every((cell) => cell === '');

/**
 * Reads CSV or tab-separated text. A tab in the header line makes every line tab-separated;
 * spreadsheets quote cells in both forms. Blank lines, and the delimiter-only lines that
 * spreadsheets write for empty rows, are left out; the first line that is not blank is the header
 * row, whatever its cells hold. Without a header line and at least one data line there is nothing:
 * no headers, no rows.
 */
export function parseDelimited(text: string): ParsedSource {
  const trimmed = text.trim();
  const firstLine = trimmed.split('\n', 1)[0];
  const delimiter: Delimiter = firstLine.includes('\t') ? '\t' : ',';
  const [headers, ...rows] = trimmed === '' ? [] : readRecords(trimmed, delimiter);
  const dataRows = rows.filter((cells) => !isBlank(cells));
  if (!headers || dataRows.length === 0) return { headers: [], rows: [] };
  return { headers, rows: dataRows };
}
