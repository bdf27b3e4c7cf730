import type { RaceResults } from '../domain/race-results';
import type { FinishRow } from '../domain/scoring';
import { escapeHtml } from './escape-html';
import { htmlPage } from './html-page';
import { RESULT_DOCUMENT_STYLE, headerRow, metaLine, orDash } from './result-document';

// Places without a bib (or bib 0) go last.
const NO_BIB = 9999;

/** Every row of the race by bib, with an empty column for a hand-written time. */
export function buildStartListHtml(meeting: RaceResults['meeting'], race: RaceResults['race'], rows: readonly FinishRow[]): string {
  const title = `Start List — ${race.name}`;
  const byBib = [...rows].sort((a, b) => (a.bib_number || NO_BIB) - (b.bib_number || NO_BIB) || a.place - b.place);
  const body =
    `<h1>${escapeHtml(title)}</h1>` +
    metaLine([
      escapeHtml(meeting.name),
      escapeHtml(meeting.date),
      `${escapeHtml(race.distance_km)}km`,
      `Start: ${race.start_time ? escapeHtml(race.start_time) : 'TBD'}`,
    ]) +
    `<table>${headerRow(['Bib', 'Athlete', 'Team', 'Cat', 'Gender', 'Time'])}<tbody>` +
    byBib
      .map(
        (row) =>
          `<tr><td>${orDash(row.bib_number)}</td><td><b>${orDash(row.last_name)}</b>, ${escapeHtml(row.first_name)}</td>` +
          `<td>${orDash(row.team_code)}</td><td>${orDash(row.age_category)}</td><td>${orDash(row.gender)}</td>` +
          '<td style="width:80px">&nbsp;</td></tr>',
      )
      .join('') +
    '</tbody></table>';
  return htmlPage(title, RESULT_DOCUMENT_STYLE, body);
}
