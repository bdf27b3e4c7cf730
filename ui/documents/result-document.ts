import type { ResultsSettings } from '../database/results-settings';
import { escapeHtml } from './escape-html';

export const RESULT_DOCUMENT_STYLE =
  'body{font-family:Arial,sans-serif;font-size:12px;margin:20px;color:#000}' +
  'h1{font-size:20px;margin:0 0 4px}' +
  'h2{font-size:14px;margin:24px 0 6px;padding-bottom:4px;border-bottom:1px solid #ccc}' +
  '.meta{font-size:11px;color:#555;margin-bottom:16px}' +
  'table{width:100%;border-collapse:collapse;margin-bottom:20px}' +
  'th{background:#2d4a2d;color:#fff;padding:6px 8px;text-align:left;font-size:11px}' +
  'td{padding:5px 8px;border-bottom:1px solid #e0e0e0}' +
  'tr:nth-child(even) td{background:#f5f5f5}' +
  '.dim{color:#aaa}' +
  '@media print{body{margin:8px}.page-break{page-break-before:always;break-before:page}}';

export const pointsText = (settings: Pick<ResultsSettings, 'pointsSystem'>): string =>
  settings.pointsSystem === 'high' ? 'high score wins' : 'low score wins';

/** Escaped value, or an em dash when it is missing. */
export function orDash(value: string | number | null | undefined): string {
  return value === null || value === undefined || value === '' ? '—' : escapeHtml(value);
}

export const metaLine = (parts: string[]): string => `<div class="meta">${parts.join(' &bull; ')}</div>`;

export const headerRow = (cells: string[]): string => `<thead><tr>${cells.map((cell) => `<th>${cell}</th>`).join('')}</tr></thead>`;
