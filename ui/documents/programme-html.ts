import { formatDateDmy } from '../frame/format-date';
import type { PrintMeeting, PrintRace } from './document-rows';
import { escapeHtml } from './escape-html';
import { htmlPage } from './html-page';
import { formatPrintTimestamp } from './print-timestamp';
import { sortRacesForPrint } from './race-print-order';
import { describeRaceCategories, describeRaceForPrint, formatDistanceKm, formatStartTime } from './race-text';

/** The print centre's programme, or the programme page's own (with logo and DD/MM/YYYY date). */
export type ProgrammeVariant = 'print-centre' | 'programme-page';

type Column = { heading: string; width?: string; cellClass: string; cell: (race: PrintRace, number: number) => string };

const numberColumn: Column = { heading: '#', width: '40px', cellClass: 'num', cell: (_, number) => String(number) };
const timeColumn = (heading: string): Column => ({
  heading,
  width: '70px',
  cellClass: 'time',
  cell: (race) => escapeHtml(formatStartTime(race.start_time)),
});
const raceColumn: Column = { heading: 'Race', cellClass: 'race', cell: (race) => escapeHtml(race.name) };
const entriesColumn: Column = {
  heading: 'Entries',
  width: '60px',
  cellClass: 'entries',
  cell: (race) => escapeHtml(race.entry_count ?? 0),
};

const COMMON_STYLE =
  'body{font-family:Arial,sans-serif;color:#000}' +
  '.header{display:flex;align-items:flex-start}' +
  '.meta{font-size:11pt;color:#555;margin-top:4px}' +
  'h2{font-size:13pt;font-weight:normal;color:#555}' +
  'table{width:100%;border-collapse:collapse}' +
  'th{background:#1a3a1a;color:#fff;padding:8px 10px;text-align:left}' +
  'td{border-bottom:1px solid #ddd;font-size:11pt}' +
  'tr:nth-child(even) td{background:#f5f5f5}' +
  'td.num{text-align:center;font-weight:bold}' +
  'td.time{font-weight:bold;color:#1a3a1a}' +
  'td.race{font-weight:bold}' +
  'td.cat{color:#555}' +
  'td.entries{text-align:center;color:#555}' +
  '.footer{font-size:9pt;color:#999;text-align:center}';

const VARIANTS: Record<ProgrammeVariant, { style: string; columns: Column[]; date: (date: string) => string; logo: boolean }> = {
  'print-centre': {
    style:
      '@page{size:A4 portrait;margin:20mm}' +
      COMMON_STYLE +
      'body{font-size:12pt}' +
      '.header{margin-bottom:20px}' +
      'h1{font-size:18pt;color:#000;margin:0 0 4px}' +
      'h2{margin:0 0 16px}' +
      'th{font-size:11pt}' +
      'td{padding:8px 10px}' +
      '.footer{margin-top:20px}',
    columns: [
      numberColumn,
      timeColumn('Time'),
      raceColumn,
      { heading: 'Category / Distance', cellClass: 'cat', cell: (race) => escapeHtml(describeRaceForPrint(race)) },
      entriesColumn,
    ],
    date: (date) => date,
    logo: false,
  },
  'programme-page': {
    style:
      '@page{size:A4 portrait;margin:18mm}' +
      COMMON_STYLE +
      'body{font-size:11pt;margin:0}' +
      '.header{justify-content:space-between;gap:16px;margin-bottom:18px}' +
      '.header-text{flex:1}' +
      'h1{font-size:20pt;color:#1a3a1a;margin:0 0 4px}' +
      'h2{margin:0 0 4px}' +
      '.logo{max-height:60px;max-width:140px;object-fit:contain}' +
      'table{margin-top:8px}' +
      'th{font-size:10pt;text-transform:uppercase;letter-spacing:0.5px}' +
      'td{padding:7px 10px;vertical-align:top}' +
      '.footer{margin-top:16px}',
    columns: [
      numberColumn,
      timeColumn('Start'),
      { heading: 'Dist', width: '60px', cellClass: 'dist', cell: (race) => escapeHtml(formatDistanceKm(race.distance_km)) },
      raceColumn,
      { heading: 'Categories', cellClass: 'cat', cell: (race) => escapeHtml(describeRaceCategories(race)) },
      entriesColumn,
    ],
    date: formatDateDmy,
    logo: true,
  },
};

/** The programme of the day: the meeting's races in the order they are run. */
export function buildProgrammeHtml(meeting: PrintMeeting, races: readonly PrintRace[], variant: ProgrammeVariant): string {
  const { style, columns, date, logo } = VARIANTS[variant];
  const header =
    '<div class="header"><div class="header-text">' +
    `<h1>${escapeHtml(meeting.name)}</h1>` +
    `<div class="meta">📅 ${escapeHtml(date(meeting.date))} &nbsp;&nbsp; 📍 ${escapeHtml(meeting.venue)}</div>` +
    '<h2>Programme of the Day</h2></div>' +
    (logo && meeting.logo ? `<img class="logo" src="${escapeHtml(meeting.logo)}" alt="logo">` : '') +
    '</div>';
  const headings = columns.map((column) => `<th${column.width ? ` style="width:${column.width}"` : ''}>${column.heading}</th>`).join('');
  const rows = sortRacesForPrint(races)
    .map((race, index) => {
      const number = race.sequence_order ?? index + 1;
      return `<tr>${columns.map((column) => `<td class="${column.cellClass}">${column.cell(race, number)}</td>`).join('')}</tr>`;
    })
    .join('');
  return htmlPage(
    `Programme — ${meeting.name}`,
    style,
    `${header}<table><thead><tr>${headings}</tr></thead><tbody>${rows}</tbody></table>` +
      `<div class="footer">Printed: ${formatPrintTimestamp()}</div>`,
  );
}
