import { describe, expect, it } from 'vitest';
import { buildCollectingSheetsHtml } from './collecting-sheets-html';
import { DEFAULT_LABEL_SPEC } from '../database/label-spec';

const SPEC = DEFAULT_LABEL_SPEC;
const meeting = { name: 'Winter League', date: '2025-03-15' };

const titles = (html: string): string[] =>
  [...html.matchAll(/<div class="sheet-title">(.*?)<\/div>/g)].map((m) => m[1].replace(/<span class="sheet-race">(.*?)<\/span>/, '$1'));
const pageRows = (html: string): string[][][] =>
  html
    .split('<div class="sheet-page">')
    .slice(1)
    .map((page) =>
      [...page.matchAll(/<tr>(.*?)<\/tr>/g)].map((row) => [...row[1].matchAll(/<td class="([^"]+)">(.*?)<\/td>/g)].map((c) => `${c[1]}:${c[2]}`)),
    );

describe('buildCollectingSheetsHtml', () => {
  it('numbers 20 positions of an empty race over three pages of eight, two columns each', () => {
    const html = buildCollectingSheetsHtml(meeting, [{ name: 'Open', entry_count: 0 }], SPEC);
    expect(html).toContain('<title>Collecting Sheets — Winter League</title>');
    expect(titles(html)).toEqual([1, 2, 3].map((p) => `Open (Winter League 2025-03-15) Page ${p}`));
    const pages = pageRows(html);
    expect(pages[0][0]).toEqual(['pos-num:1', 'pos-cell:', 'pos-num:5', 'pos-cell:']);
    expect(pages.map((rows) => rows.map((row) => [row[0], row[2]].map((cell) => cell.split(':')[1]).join('|')))).toEqual([
      ['1|5', '2|6', '3|7', '4|8'],
      ['9|13', '10|14', '11|15', '12|16'],
      ['17|19', '18|20'],
    ]);
    expect(html).toContain(
      '<div class="sheet-header"><div class="sheet-title"><span class="sheet-race">Open (Winter League 2025-03-15)</span> Page 1</div><div class="sheet-sub">Label Collecting Sheets</div></div><table class="sheet-table">',
    );
  });

  it('gives an odd last page an empty slot at the end of the right column', () => {
    // 19 entries → 21 positions → last page 17–21.
    const pages = pageRows(buildCollectingSheetsHtml(meeting, [{ name: 'R', entry_count: 19 }], SPEC));
    expect(pages.at(-1)?.map((row) => `${row[0]}|${row[2]}`)).toEqual(['pos-num:17|pos-num:20', 'pos-num:18|pos-num:21', 'pos-num:19|pos-num:']);
  });

  it('repeats every page per copy, restarting page numbers, and skips races with 0 copies', () => {
    const html = buildCollectingSheetsHtml(
      meeting,
      [
        { name: 'A', entry_count: 0, copies: 2 },
        { name: 'B', entry_count: 100, copies: 0 },
        { name: 'C', entry_count: 0, copies: null },
      ],
      { ...SPEC, label_height_mm: 100, label_gap_v_mm: 0 },
    );
    // 100 mm labels: 2 rows → 4 positions a page → 5 pages for 20 positions.
    expect(titles(html)).toEqual([
      ...[1, 2, 3, 4, 5].map((p) => `A (Winter League 2025-03-15) Page ${p} — Copy 1`),
      ...[1, 2, 3, 4, 5].map((p) => `A (Winter League 2025-03-15) Page ${p} — Copy 2`),
      ...[1, 2, 3, 4, 5].map((p) => `C (Winter League 2025-03-15) Page ${p}`),
    ]);
  });

  it('takes the page margins and cell height from the label specification', () => {
    const html = buildCollectingSheetsHtml(meeting, [], { ...SPEC, label_margin_top_mm: 12.5, label_margin_bottom_mm: 8, label_height_mm: 40 });
    expect(html).toContain('@page{size:A4 portrait;margin:12.5mm 12mm 8mm 12mm}');
    expect(html).toContain('.pos-cell{height:40mm;border:1.5pt solid #000;border-left:none;padding:0;width:50%}');
    expect(html).toContain('.pos-num{width:22pt;font-size:11pt;font-weight:bold;vertical-align:top;padding:2pt 4pt;border-top:1.5pt solid #000}');
    expect(html).toContain('<body></body>');
  });

  it('escapes race and meeting texts in the page header', () => {
    const html = buildCollectingSheetsHtml({ name: 'A&B', date: '<2025>' }, [{ name: '"Open"', entry_count: 0, copies: 1 }], SPEC);
    expect(titles(html)[0]).toBe('&quot;Open&quot; (A&amp;B &lt;2025&gt;) Page 1');
  });
});
