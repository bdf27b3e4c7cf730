import type { RaceResults } from '../domain/race-results';
import { medalFor, type FinishRow } from '../domain/scoring';
import { pointsText } from './result-document';

export type TextExport = { fileName: string; text: string; type: string };

const HEADER = 'POS  BIB  ATHLETE                      TEAM  CAT   TIME';

// Widths count characters, not UTF-16 units, so a cut never splits a character in two.
const length = (text: string): number => [...text].length;
const padEnd = (text: string, width: number): string => text + ' '.repeat(Math.max(0, width - length(text)));
const padStart = (text: string, width: number): string => ' '.repeat(Math.max(0, width - length(text))) + text;
const fit = (text: string, width: number): string => padEnd([...text].slice(0, width).join(''), width);
const text = (value: string | number | null | undefined): string => (value === null || value === undefined ? '' : String(value));

function finisherLine(row: FinishRow, results: RaceResults): string {
  const medal = medalFor(row.place, results.settings.medalBands);
  const mark = medal ? `[${medal[0].toUpperCase()}] ` : '    ';
  return (
    `${padStart(text(row.place), 3)}  ${mark}${padStart(text(row.bib_number), 4)}  ` +
    `${fit(`${text(row.last_name)}, ${text(row.first_name)}`, 28)}  ` +
    `${padEnd(text(row.team_code), 4)}  ${padEnd(text(row.age_category), 4)}  ${text(row.finish_time)}`
  );
}

const statusLine = (label: string, rows: readonly FinishRow[]): string =>
  `${label}: ${rows.map((row) => `${text(row.bib_number)} ${text(row.last_name)}`).join(', ')}`;

/** The fixed-width results file of a race and the name to offer it under. */
export function exportResultsTxt(results: RaceResults): TextExport {
  const { meeting, race, settings, classified, standings } = results;
  const lines = [
    `RESULTS: ${text(race.name)}`,
    `${text(meeting.name)} | ${text(meeting.date)} | ${text(meeting.venue)} | ${text(race.distance_km)}km`,
    '='.repeat(60),
    HEADER,
    '-'.repeat(60),
    ...classified.finishers.map((row) => finisherLine(row, results)),
  ];
  if (classified.dnf.length) lines.push('', statusLine('DNF', classified.dnf));
  if (classified.dns.length) lines.push(statusLine('DNS', classified.dns));
  if (classified.dsq.length) lines.push(statusLine('DSQ', classified.dsq));
  lines.push('', `TEAM STANDINGS (top ${settings.teamScorers} scorers · ${pointsText(settings)})`, '-'.repeat(50));
  standings.forEach((standing, index) => {
    lines.push(
      `${padStart(String(index + 1), 2)}.  ${padEnd(standing.code, 6)}  ${fit(standing.name, 24)}  ` +
        `${standing.total} pts  (${standing.scoringPlaces.join(', ')})`,
    );
  });
  return {
    fileName: `${text(race.name).replace(/\s+/g, '_')}_results.txt`,
    text: lines.join('\n'),
    type: 'text/plain',
  };
}
