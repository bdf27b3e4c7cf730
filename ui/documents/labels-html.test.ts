import { describe, expect, it } from 'vitest';
import type { LabelSpec } from '../database/label-spec';
import type { LabelAthlete, PrintRace } from './document-rows';
import { barcodeSvg } from './label-barcode';
import { buildLabelsHtml, labelPageCount } from './labels-html';

const SPEC: LabelSpec = {
  label_width_mm: 96,
  label_height_mm: 50,
  label_cols: 2,
  label_rows: 5,
  label_margin_top_mm: 15,
  label_margin_bottom_mm: 14.5,
  label_margin_left_mm: 10,
  label_margin_right_mm: 9,
  label_gap_h_mm: 5,
  label_gap_v_mm: 4,
};
const races: PrintRace[] = [
  { name: 'Girls', distance_km: 2.5, gender_filter: 'F', age_filter: 'U13', start_time: '09:00', sequence_order: 1, entry_count: 0 },
];
const athlete = (bib: number | null, teamId: number | null, fields: Partial<LabelAthlete> = {}): LabelAthlete => ({
  team_id: teamId,
  first_name: 'Anna',
  last_name: 'Smith',
  dob: '2012-04-03',
  gender: 'F',
  age_category: 'U13',
  bib_number: bib,
  team_name: teamId ? `Team ${teamId}` : null,
  team_code: teamId ? `T${teamId}` : null,
  ...fields,
});

const labelPages = (html: string): string[] => html.split('<div class="label-page">').slice(1);

describe('buildLabelsHtml', () => {
  it('writes one label per athlete with its parts in order', () => {
    const html = buildLabelsHtml({ name: 'Winter League' }, [athlete(42, 1)], 'alpha', races, SPEC);
    expect(html.startsWith('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Labels — Winter League</title><style>')).toBe(true);
    expect(html).toContain(
      '<div class="label-page"><div class="label"><div class="label-top"><span class="team-code">T1</span>' +
        '<span class="team-name">Team 1</span></div><div class="athlete-name">Smith, Anna</div>' +
        '<div class="label-mid"><div class="label-left"><div class="bib-label">Team&nbsp;&nbsp; Athlete</div>' +
        '<div class="bib-num">000042</div><div class="cat-dist">Girls · U13 · 2.5km</div><div class="dob">2012/04/03</div></div>' +
        '<div class="barcode-wrap"><svg class="barcode-svg" data-bib="000042" viewBox="0 0 176 80" preserveAspectRatio="xMidYMid meet">' +
        '<path d="M20 0h4v80h-4zM26 0h2v80h-2z',
    );
  });

  it('leaves the team line empty for an athlete without a team', () => {
    const html = buildLabelsHtml({ name: 'M' }, [athlete(null, null, { dob: null, gender: null, age_category: null })], 'alpha', races, SPEC);
    expect(html).toContain('<span class="team-code"></span><span class="team-name"></span>');
    expect(html).toContain('<div class="bib-num">000000</div><div class="cat-dist"></div><div class="dob"></div>');
  });

  it('pads each team to a fresh page by team, and never alphabetically', () => {
    const selection = [...[1, 2, 3].map((b) => athlete(b, 1)), ...[4, 5].map((b) => athlete(b, 2))];
    const small = { ...SPEC, label_cols: 2, label_rows: 2 };
    const byTeam = labelPages(buildLabelsHtml({ name: 'M' }, selection, 'team', races, small));
    expect(byTeam.map((page) => [page.split('class="label"').length - 1, page.split('class="label label-empty"').length - 1])).toEqual([
      [3, 1],
      [2, 0],
    ]);
    const alpha = labelPages(buildLabelsHtml({ name: 'M' }, selection, 'alpha', races, small));
    expect(alpha.map((page) => page.split('class="label"').length - 1)).toEqual([4, 1]);
    expect(alpha.join('')).not.toContain('label-empty');
  });

  // Teams of 3, 4 and 12 athletes: by team they take 1 + 1 + 2 pages of 10, not ⌈19 / 10⌉.
  const teams = [...Array(3).fill(1), ...Array(4).fill(2), ...Array(12).fill(3)].map((team, i) => athlete(i + 1, team));
  it.each([
    ['team', teams, 10, 4],
    ['alpha', teams, 10, 2],
    ['team', teams, 1, 19],
    ['team', [athlete(1, null), athlete(2, null)], 10, 1],
    ['team', [], 10, 0],
  ] as const)('counts the pages it prints: by %s, %#', (sortOrder, selection, capacity, pages) => {
    const spec = { ...SPEC, label_cols: 1, label_rows: capacity };
    expect(labelPageCount(selection, sortOrder, spec)).toBe(pages);
    expect(labelPages(buildLabelsHtml({ name: 'M' }, selection, sortOrder, races, spec))).toHaveLength(pages);
  });

  it('lays the page out from the label specification', () => {
    const html = buildLabelsHtml({ name: 'M' }, [], 'team', races, SPEC);
    expect(html).toContain('@page{size:A4 portrait;margin:0}*{box-sizing:border-box;margin:0;padding:0}');
    expect(html).toContain(
      '.label-page{width:210mm;height:calc(297mm - 1px);padding:15mm 9mm 14.5mm 10mm;display:grid;' +
        'grid-template-columns:repeat(2,96mm);grid-template-rows:repeat(5,50mm);column-gap:5mm;row-gap:4mm;',
    );
    expect(html).toContain('.label{width:96mm;height:50mm;border:0.5pt solid #bbb;padding:2mm 2.5mm;overflow:hidden;');
    expect(html).toContain('.barcode-svg{width:100%;height:28mm;max-height:100%}');
  });

  it('keeps stored text out of the style sheet and escapes every database text', () => {
    const hostile = '<i>"x"&y</i>';
    const spec = { ...SPEC, label_width_mm: '96mm}body{display:none' as unknown as number };
    const html = buildLabelsHtml(
      { name: hostile },
      [athlete(1, 1, { first_name: hostile, last_name: hostile, team_name: hostile, team_code: hostile, dob: hostile, age_category: hostile })],
      'team',
      races,
      spec,
    );
    expect(html).not.toContain('96mm}body');
    expect(html).not.toContain('<i>');
    expect(html).toContain('<title>Labels — &lt;i&gt;&quot;x&quot;&amp;y&lt;/i&gt;</title>');
    expect(html).toContain('<span class="team-code">&lt;i&gt;&quot;x&quot;&amp;y&lt;/i&gt;</span>');
  });

  it('carries its barcodes drawn, one path each, and prints itself 600 ms after loading', () => {
    const html = buildLabelsHtml({ name: 'M' }, [athlete(1, 1), athlete(2, 1)], 'team', races, SPEC);
    expect(html).not.toMatch(/<script[^>]*\ssrc=/);
    expect(html.match(/<\/script>/g)).toHaveLength(1);
    expect(html.match(/<path d="/g)).toHaveLength(2);
    expect(html).not.toContain('<rect');
    expect(html).toContain('setTimeout(function () { window.print(); }, 600);');
    // Laid out for print only, so the hidden frame costs the window nothing before it prints.
    expect(html).toContain('@media screen{body{display:none}}');
  });
});

describe('barcodeSvg', () => {
  it.each([
    // Bars only, between quiet zones of 10 modules of 2 units: the width is the symbol's.
    ['000042', 68],
    ['123456', 68],
    ['1234567', 90],
  ])('draws %s as %i modules of bars within its quiet zones', (text, modules) => {
    const svg = barcodeSvg(text);
    expect(svg).toContain(`viewBox="0 0 ${modules * 2 + 40} 80"`);
    const bars = [...svg.matchAll(/M(\d+) 0h(\d+)v80h-\2z/g)].map((m) => [Number(m[1]), Number(m[2])]);
    expect(bars[0][0]).toBe(20);
    const [lastStart, lastWidth] = bars.at(-1)!;
    expect(lastStart + lastWidth).toBe(20 + modules * 2);
  });

  it('leaves the area empty for a text CODE128 cannot carry', () => {
    expect(barcodeSvg('Ω')).toBe('<svg class="barcode-svg" data-bib="Ω"></svg>');
  });
});
