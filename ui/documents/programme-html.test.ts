import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PrintMeeting, PrintRace } from './document-rows';
import { buildProgrammeHtml } from './programme-html';

const meeting: PrintMeeting = { name: 'Winter League', date: '2025-03-15', venue: 'Green Park', logo: 'data:image/png;base64,AAA=' };
const race = (name: string, start_time: string | null, sequence_order: number | null, fields: Partial<PrintRace> = {}): PrintRace => ({
  name,
  distance_km: 3,
  gender_filter: null,
  age_filter: null,
  start_time,
  sequence_order,
  entry_count: 4,
  ...fields,
});
const races = [
  race('Late', '09:30', 3),
  race('Untimed', null, null),
  race('Girls', '08:15:00', null, { gender_filter: 'F', age_filter: 'U11,U13', distance_km: 2.5, entry_count: 17 }),
  race('Early', '09:30', 2),
];

/** The cells of every body row, tags stripped. */
const bodyRows = (html: string): string[][] =>
  [
    ...html
      .split('<tbody>')[1]
      .split('</tbody>')[0]
      .matchAll(/<tr>(.*?)<\/tr>/g),
  ].map((row) => [...row[1].matchAll(/<td[^>]*>(.*?)<\/td>/g)].map((cell) => cell[1]));
const headings = (html: string): string[] => [...html.matchAll(/<th(?: [^>]*)?>(.*?)<\/th>/g)].map((m) => m[1]);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 14, 9, 5, 30));
});
afterEach(() => vi.useRealTimers());

describe('buildProgrammeHtml', () => {
  it('print centre: stored date, no logo, description column, races in print order', () => {
    const html = buildProgrammeHtml(meeting, races, 'print-centre');
    expect(html.startsWith('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Programme — Winter League</title><style>')).toBe(true);
    expect(html).toContain('@page{size:A4 portrait;margin:20mm}');
    expect(html).toContain('<div class="meta">📅 2025-03-15 &nbsp;&nbsp; 📍 Green Park</div>');
    expect(html).not.toContain('<img');
    expect(headings(html)).toEqual(['#', 'Time', 'Race', 'Category / Distance', 'Entries']);
    expect(bodyRows(html)).toEqual([
      ['1', '08:15', 'Girls', 'Women · U11/U13 · 2.5km', '17'],
      ['2', '09:30', 'Early', '3km', '4'],
      ['3', '09:30', 'Late', '3km', '4'],
      ['4', '—', 'Untimed', '3km', '4'],
    ]);
    expect(html).toContain('<div class="footer">Printed: 2025/03/14, 09:05:30</div></body></html>');
  });

  it('programme page: DD/MM/YYYY, logo, distance and categories columns', () => {
    const html = buildProgrammeHtml(meeting, races, 'programme-page');
    expect(html).toContain('@page{size:A4 portrait;margin:18mm}');
    expect(html).toContain('📅 15/03/2025 &nbsp;&nbsp; 📍 Green Park');
    expect(html).toContain('<img class="logo" src="data:image/png;base64,AAA=" alt="logo">');
    expect(headings(html)).toEqual(['#', 'Start', 'Dist', 'Race', 'Categories', 'Entries']);
    expect(bodyRows(html)).toEqual([
      ['1', '08:15', '2.5 KM', 'Girls', 'Female · U11,U13', '17'],
      ['2', '09:30', '3 KM', 'Early', 'All categories', '4'],
      ['3', '09:30', '3 KM', 'Late', 'All categories', '4'],
      ['4', '—', '3 KM', 'Untimed', 'All categories', '4'],
    ]);
    expect(html).toContain('text-transform:uppercase');
  });

  it('programme page without a logo has no image', () => {
    expect(buildProgrammeHtml({ ...meeting, logo: null }, races, 'programme-page')).not.toContain('<img');
    expect(buildProgrammeHtml({ ...meeting, logo: '' }, races, 'programme-page')).not.toContain('<img');
  });

  it('an empty race list gives an empty table', () => {
    expect(bodyRows(buildProgrammeHtml(meeting, [], 'print-centre'))).toEqual([]);
  });

  it('escapes every database text in both variants, attribute values included', () => {
    const hostile = '<b>"A&B"</b>';
    const html = buildProgrammeHtml(
      { name: hostile, date: hostile, venue: hostile, logo: 'x" onerror="alert(1)' },
      [race(hostile, hostile, null, { age_filter: hostile })],
      'programme-page',
    );
    expect(html).not.toContain('<b>');
    expect(html).not.toContain('" onerror');
    expect(html).toContain('&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;');
    expect(buildProgrammeHtml({ ...meeting, name: hostile }, [], 'print-centre')).toContain(
      '<title>Programme — &lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;</title>',
    );
  });
});
