import type { LabelSpec } from '../database/label-spec';
import type { LabelAthlete, PrintMeeting, PrintRace } from './document-rows';
import { mm } from './css-length';
import { escapeHtml } from './escape-html';
import { htmlPage } from './html-page';
import { barcodeSvg } from './label-barcode';
import { labelPrintScript } from './label-print-script';
import { paginateLabels, type LabelPage, type LabelSortOrder } from './label-pages';
import { linesThatFit, SMALL_LINE_HEIGHT, type LabelLine } from './label-fit';
import { bibText, categoryLine, dobText } from './label-text';

function labelStyle(spec: LabelSpec): string {
  const padding = [spec.label_margin_top_mm, spec.label_margin_right_mm, spec.label_margin_bottom_mm, spec.label_margin_left_mm].map(mm).join(' ');
  return (
    '@page{size:A4 portrait;margin:0}' +
    '*{box-sizing:border-box;margin:0;padding:0}' +
    'body{font-family:Arial,sans-serif;background:#fff}' +
    // Only ever printed: in its hidden frame on screen, thousands of labels are not laid out at all.
    '@media screen{body{display:none}}' +
    // A sheet's height in CSS pixels has a fraction that WebKit's printed page does not: a page
    // 297 mm high spills a sliver onto a blank page of its own, so it stays one pixel short.
    `.label-page{width:210mm;height:calc(297mm - 1px);padding:${padding};display:grid;` +
    `grid-template-columns:repeat(${Number(spec.label_cols)},${mm(spec.label_width_mm)});` +
    `grid-template-rows:repeat(${Number(spec.label_rows)},${mm(spec.label_height_mm)});` +
    `column-gap:${mm(spec.label_gap_h_mm)};row-gap:${mm(spec.label_gap_v_mm)};page-break-after:always;break-after:page}` +
    `.label{width:${mm(spec.label_width_mm)};height:${mm(spec.label_height_mm)};border:0.5pt solid #bbb;` +
    'padding:2mm 2.5mm;overflow:hidden;display:flex;flex-direction:column}' +
    '.label-empty{border:none}' +
    // Names keep to one line each, so the bib and the barcode sit at the same place on every label.
    '.label-top{display:flex;align-items:baseline;gap:4pt;margin-bottom:1pt;height:14pt;flex:none}' +
    '.team-code,.team-name,.athlete-name{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}' +
    '.team-code{font-size:14pt;font-weight:bold;line-height:1;flex:none;max-width:100%}' +
    '.team-name{font-size:8pt;color:#333;flex:1 1 0;min-width:0}' +
    '.athlete-name{font-size:11pt;font-weight:bold;margin-bottom:2pt;line-height:1.1;flex:none}' +
    '.label-mid{display:flex;flex:1;min-height:0;gap:2mm}' +
    '.label-left{flex:0 0 auto;display:flex;flex-direction:column}' +
    `.bib-label{font-size:6.5pt;line-height:${SMALL_LINE_HEIGHT};color:#666;letter-spacing:0.5pt}` +
    '.bib-num{font-size:22pt;font-weight:bold;line-height:1;letter-spacing:-0.5pt}' +
    `.cat-dist{font-size:7pt;line-height:${SMALL_LINE_HEIGHT};color:#444;margin-top:1pt}` +
    `.dob{font-size:7pt;line-height:${SMALL_LINE_HEIGHT};color:#444}` +
    '.barcode-wrap{flex:1;display:flex;align-items:center;justify-content:flex-end}' +
    '.barcode-svg{width:100%;height:28mm;max-height:100%}'
  );
}

function label(athlete: LabelAthlete, races: readonly PrintRace[], lines: ReadonlySet<LabelLine>): string {
  const bib = escapeHtml(bibText(athlete.bib_number));
  const line = (name: LabelLine, html: string) => (lines.has(name) ? html : '');
  return (
    '<div class="label">' +
    line(
      'team',
      `<div class="label-top"><span class="team-code">${escapeHtml(athlete.team_code)}</span>` +
        `<span class="team-name">${escapeHtml(athlete.team_name)}</span></div>`,
    ) +
    line('name', `<div class="athlete-name">${escapeHtml(athlete.last_name)}, ${escapeHtml(athlete.first_name)}</div>`) +
    '<div class="label-mid"><div class="label-left">' +
    line('caption', '<div class="bib-label">Team&nbsp;&nbsp; Athlete</div>') +
    `<div class="bib-num">${bib}</div>` +
    line('category', `<div class="cat-dist">${escapeHtml(categoryLine(athlete, races))}</div>`) +
    line('dob', `<div class="dob">${escapeHtml(dobText(athlete.dob))}</div>`) +
    '</div>' +
    `<div class="barcode-wrap">${barcodeSvg(bibText(athlete.bib_number))}</div>` +
    '</div></div>'
  );
}

const page = (cells: LabelPage<LabelAthlete>, races: readonly PrintRace[], lines: ReadonlySet<LabelLine>): string =>
  `<div class="label-page">${cells.map((cell) => (cell ? label(cell, races, lines) : '<div class="label label-empty"></div>')).join('')}</div>`;

const labelPages = <A extends Pick<LabelAthlete, 'team_id'>>(athletes: readonly A[], sortOrder: LabelSortOrder, spec: LabelSpec): LabelPage<A>[] =>
  paginateLabels(athletes, sortOrder, spec.label_cols * spec.label_rows, (athlete) => athlete.team_id);

/** The pages the label document prints for this selection, team page breaks included. */
export const labelPageCount = (athletes: readonly Pick<LabelAthlete, 'team_id'>[], sortOrder: LabelSortOrder, spec: LabelSpec): number =>
  labelPages(athletes, sortOrder, spec).length;

/** An A4 sheet of bib labels with CODE128 barcodes; the document prints itself once loaded. */
export function buildLabelsHtml(
  meeting: Pick<PrintMeeting, 'name'>,
  athletes: readonly LabelAthlete[],
  sortOrder: LabelSortOrder,
  racesInPrintOrder: readonly PrintRace[],
  spec: LabelSpec,
): string {
  const pages = labelPages(athletes, sortOrder, spec);
  const lines = linesThatFit(spec);
  return htmlPage(
    `Labels — ${meeting.name}`,
    labelStyle(spec),
    pages.map((cells) => page(cells, racesInPrintOrder, lines)).join('') + labelPrintScript(),
  );
}
