/** A text with a header row: its header cells and the cells of each further line. */
export interface ParsedSource {
  headers: string[];
  rows: string[][];
}

/**
 * Quotes only protect what they enclose and never reach a cell, so a doubled quote inside a
 * quoted cell vanishes and an unclosed quote takes the rest of the line.
 */
function splitLine(line: string, delimiter: ',' | '\t'): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  for (const char of line) {
    if (char === '"') quoted = !quoted;
    else if (char === delimiter && !quoted) {
      cells.push(cell.trim());
      cell = '';
    } else cell += char;
  }
  cells.push(cell.trim());
  return cells;
}

/** One comma-separated line. */
export function splitCsvLine(line: string): string[] {
  return splitLine(line, ',');
}

/**
 * Reads CSV or tab-separated text. A tab in the header line makes every line tab-separated;
 * spreadsheets quote cells in both forms. Blank lines, and the delimiter-only lines that
 * spreadsheets write for empty rows, are left out. Without a header line and at least one data
 * line there is nothing: no headers, no rows.
 */
export function parseDelimited(text: string): ParsedSource {
  const lines = text
    .trim()
    .split('\n')
    .map((line) => (line.endsWith('\r') ? line.slice(0, -1) : line))
    .filter((line) => line.trim() !== '');
  const delimiter = lines[0]?.includes('\t') ? '\t' : ',';
  const split = lines.map((line) => splitLine(line, delimiter)).filter((cells) => cells.some((cell) => cell !== ''));
  if (split.length < 2) return { headers: [], rows: [] };
  const [headers, ...rows] = split;
  return { headers, rows };
}
