import type { LabelSpec } from '../database/label-spec';
import type { PrintMeeting, PrintRace } from './document-rows';
import { mm } from './css-length';
import { escapeHtml } from './escape-html';
import { htmlPage } from './html-page';
import { SHEET_LINE_PT, positionsForRace, positionsPerPage, sheetRows } from './collecting-positions';

/** A race of the sheets view with its number of copies (1 when not set). */
export type SheetRace = Pick<PrintRace, 'name' | 'entry_count'> & { copies?: number | null };

function sheetStyle(spec: LabelSpec): string {
  return (
    `@page{size:A4 portrait;margin:${mm(spec.label_margin_top_mm)} 12mm ${mm(spec.label_margin_bottom_mm)} 12mm}` +
    '*{box-sizing:border-box;margin:0;padding:0}' +
    'body{font-family:Arial,sans-serif;background:#fff}' +
    '.sheet-page{page-break-after:always;break-after:page}' +
    '.sheet-header{margin-bottom:6pt}' +
    // The header keeps the height the positions per page leave it: one line each, a long race or
    // meeting name cut short before the page number.
    `.sheet-title{font-size:10pt;font-weight:bold;line-height:${SHEET_LINE_PT}pt;white-space:nowrap;overflow:hidden}` +
    '.sheet-race{display:inline-block;vertical-align:top;max-width:calc(100% - 45mm);overflow:hidden;text-overflow:ellipsis}' +
    `.sheet-sub{font-size:10pt;font-weight:bold;line-height:${SHEET_LINE_PT}pt;text-align:center;margin-bottom:4pt}` +
    '.sheet-table{width:100%;border-collapse:collapse}' +
    'td{vertical-align:top}' +
    '.pos-num{width:22pt;font-size:11pt;font-weight:bold;vertical-align:top;padding:2pt 4pt;border-top:1.5pt solid #000}' +
    `.pos-cell{height:${mm(spec.label_height_mm)};border:1.5pt solid #000;border-left:none;padding:0;width:50%}`
  );
}

function sheetPage(title: string, first: number, last: number): string {
  const rows = sheetRows(first, last)
    .map(
      ([left, right]) =>
        `<tr><td class="pos-num">${left}</td><td class="pos-cell"></td>` + `<td class="pos-num">${right ?? ''}</td><td class="pos-cell"></td></tr>`,
    )
    .join('');
  return (
    '<div class="sheet-page"><div class="sheet-header">' +
    `<div class="sheet-title">${title}</div><div class="sheet-sub">Label Collecting Sheets</div></div>` +
    `<table class="sheet-table">${rows}</table></div>`
  );
}

/** Numbered position cells, as tall as a label, for every copy of every race in print order. */
export function buildCollectingSheetsHtml(
  meeting: Pick<PrintMeeting, 'name' | 'date'>,
  racesInPrintOrder: readonly SheetRace[],
  spec: LabelSpec,
): string {
  const perPage = positionsPerPage(spec);
  const pages: string[] = [];
  for (const race of racesInPrintOrder) {
    const copies = race.copies ?? 1;
    const positions = positionsForRace(race.entry_count);
    const pageCount = Math.ceil(positions / perPage);
    const heading = `<span class="sheet-race">${escapeHtml(race.name)} (${escapeHtml(meeting.name)} ${escapeHtml(meeting.date)})</span>`;
    for (let copy = 1; copy <= copies; copy++) {
      for (let p = 1; p <= pageCount; p++) {
        const first = (p - 1) * perPage + 1;
        const last = Math.min(first + perPage - 1, positions);
        pages.push(sheetPage(`${heading} Page ${p}${copies > 1 ? ` — Copy ${copy}` : ''}`, first, last));
      }
    }
  }
  return htmlPage(`Collecting Sheets — ${meeting.name}`, sheetStyle(spec), pages.join(''));
}
