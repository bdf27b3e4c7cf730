import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from '@playwright/test';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildCollectingSheetsHtml } from './collecting-sheets-html';
import { DEFAULT_LABEL_SPEC, type LabelSpec } from '../database/label-spec';
import type { LabelAthlete, PrintRace } from './document-rows';
import { launchChromium } from '../../tests/support/launch-chromium';
import { buildLabelsHtml } from './labels-html';

const SPEC = DEFAULT_LABEL_SPEC;

const races: PrintRace[] = [
  { name: 'Girls U13', distance_km: 3, gender_filter: 'F', age_filter: 'U13', start_time: '09:00', sequence_order: 1, entry_count: 30 },
  { name: 'Open', distance_km: 5, gender_filter: null, age_filter: null, start_time: '10:00', sequence_order: 2, entry_count: 0 },
];

// Two teams (3 and 4 athletes) and one athlete without a team: three pages by team.
const athletes: LabelAthlete[] = [
  ...[7, 42, 135].map((bib, i) => athlete(bib, 1, 'ALP', 'Alpha <&> "Club"', `Alpha${i}`)),
  ...[1000, 2001, 99999, 123456].map((bib, i) => athlete(bib, 2, 'BET', 'Beta', `Beta${i}`)),
  athlete(5, null, null, null, 'Solo'),
];

function athlete(bib: number, teamId: number | null, code: string | null, name: string | null, last: string): LabelAthlete {
  return {
    team_id: teamId,
    first_name: 'Zoë',
    last_name: last,
    dob: '2012-04-03',
    gender: 'F',
    age_category: 'U13',
    bib_number: bib,
    team_name: name,
    team_code: code,
  };
}

let browser: Browser;
let work: string;

beforeAll(async () => {
  browser = await launchChromium();
  work = mkdtempSync(join(tmpdir(), 'vexo-labels-'));
}, 30_000);

afterAll(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** Loads a document with every network request refused; answers the refused URLs. */
async function open(html: string): Promise<{ page: Page; requests: string[] }> {
  // The label document prints itself after 600 ms; on a busy machine that would race page.pdf.
  const context = await browser.newContext();
  await context.addInitScript(() => {
    window.print = () => {};
  });
  const page = await context.newPage();
  const requests: string[] = [];
  await page.route('**/*', (route) => {
    requests.push(route.request().url());
    return route.abort();
  });
  await page.setContent(html, { waitUntil: 'load' });
  return { page, requests };
}

// A4 is 595.28 × 841.89 pt; Chromium rounds the page box to its own device pixels.
const isA4 = ([width, height]: number[]): boolean => Math.abs(width - 595.28) < 1 && Math.abs(height - 841.89) < 1;

function pdfPages(pdf: string): { count: number; allA4: boolean } {
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '999', pdf], { encoding: 'utf8' });
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => [Number(m[1]), Number(m[2])]);
  const count = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  return { count, allA4: sizes.length === count && sizes.every(isA4) };
}

describe('label document printed by Chromium', () => {
  it('draws a barcode per label that a real decoder reads back as its six-digit bib', async () => {
    const { page, requests } = await open(buildLabelsHtml({ name: 'Winter League' }, athletes, 'team', races, SPEC));
    const drawn = await page.$$eval('svg.barcode-svg', (svgs) =>
      svgs.map((svg) => [
        svg.getAttribute('data-bib'),
        svg.querySelector('path')!.getAttribute('d')!.split('M').length - 1,
        svg.querySelector('text'),
      ]),
    );
    expect(drawn.map(([bib]) => bib)).toEqual(['000007', '000042', '000135', '001000', '002001', '099999', '123456', '000005']);
    expect(drawn.every(([, bars, text]) => (bars as number) > 10 && text === null)).toBe(true);

    const pdf = join(work, 'labels.pdf');
    writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    await page.context().close();
    expect(requests).toEqual([]);

    expect(pdfPages(pdf)).toEqual({ count: 3, allA4: true });

    execFileSync('pdftoppm', ['-r', '200', '-png', pdf, join(work, 'labels')]);
    const pngs = readdirSync(work)
      .filter((f) => f.startsWith('labels') && f.endsWith('.png'))
      .sort();
    expect(pngs).toHaveLength(3);
    const perPage = pngs.map((png) =>
      execFileSync('zbarimg', ['--quiet', '--raw', '--nodbus', '-Sdisable', '-Scode128.enable', join(work, png)], { encoding: 'utf8' })
        .trim()
        .split('\n')
        .sort(),
    );
    expect(perPage).toEqual([['000007', '000042', '000135'], ['001000', '002001', '099999', '123456'], ['000005']]);
  }, 60_000);
});

type Word = { text: string; page: number; left: number; top: number; right: number; bottom: number };

/** Every word that the PDF prints, with its box in millimetres from the page's top left corner. */
function pdfWords(pdf: string): Word[] {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8' });
  const toMm = (pt: string) => (Number(pt) * 25.4) / 72;
  const words: Word[] = [];
  let page = 0;
  for (const m of html.matchAll(/<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    if (m[0] === '<page ') page += 1;
    else words.push({ text: m[5], page, left: toMm(m[1]), top: toMm(m[2]), right: toMm(m[3]), bottom: toMm(m[4]) });
  }
  return words;
}

describe('every line a label prints lies inside the label', () => {
  const sheets: [string, LabelSpec][] = [
    ['the default labels', SPEC],
    [
      '63.5 × 38 mm labels without a vertical gap',
      { ...SPEC, label_width_mm: 63.5, label_height_mm: 38, label_gap_v_mm: 0, label_margin_top_mm: 15.5, label_margin_bottom_mm: 15.5 },
    ],
    [
      '70 × 25 mm labels, 3 × 10',
      {
        ...SPEC,
        label_width_mm: 70,
        label_height_mm: 25,
        label_cols: 3,
        label_rows: 10,
        label_margin_top_mm: 10,
        label_margin_bottom_mm: 10,
        label_margin_left_mm: 0,
        label_margin_right_mm: 0,
        label_gap_h_mm: 0,
        label_gap_v_mm: 2,
      },
    ],
    ['15 mm labels, the lowest allowed', { ...SPEC, label_height_mm: 15, label_rows: 10 }],
  ];
  it.each(sheets)(
    '%s',
    async (name, spec) => {
      const { page } = await open(buildLabelsHtml({ name: 'Winter League' }, athletes, 'alpha', races, spec));
      const pdf = join(work, `fit-${spec.label_width_mm}x${spec.label_height_mm}.pdf`);
      writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
      await page.context().close();

      // The label each word starts in, by the grid of the label layout; slack for rounding.
      const slack = 0.3;
      const outside = pdfWords(pdf).filter((word) => {
        const col = Math.floor((word.left - spec.label_margin_left_mm) / (spec.label_width_mm + spec.label_gap_h_mm));
        const row = Math.floor((word.top - spec.label_margin_top_mm) / (spec.label_height_mm + spec.label_gap_v_mm));
        const left = spec.label_margin_left_mm + col * (spec.label_width_mm + spec.label_gap_h_mm);
        const top = spec.label_margin_top_mm + row * (spec.label_height_mm + spec.label_gap_v_mm);
        return (
          col < 0 ||
          row < 0 ||
          col >= spec.label_cols ||
          row >= spec.label_rows ||
          word.left < left - slack ||
          word.right > left + spec.label_width_mm + slack ||
          word.top < top - slack ||
          word.bottom > top + spec.label_height_mm + slack
        );
      });
      expect(outside, name).toEqual([]);
      // Whatever had to give way, every label still prints its bib.
      const texts = pdfWords(pdf).map((word) => word.text);
      expect(athletes.every((a) => texts.includes(String(a.bib_number).padStart(6, '0')))).toBe(true);
    },
    60_000,
  );
});

describe('label document printing itself', () => {
  it('calls print on its own window 600 ms after it has loaded, its barcodes drawn', async () => {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      const w = window as unknown as Record<string, unknown>;
      window.addEventListener('load', () => (w.loadedAt = performance.now()));
      window.print = () => {
        w.printedAt = performance.now();
        w.barsAtPrint = document.querySelectorAll('svg.barcode-svg path').length;
      };
    });
    const url = 'http://labels.invalid/labels.html';
    await page.route('**/*', (route) =>
      route.request().url() === url
        ? route.fulfill({ contentType: 'text/html', body: buildLabelsHtml({ name: 'M' }, athletes.slice(0, 2), 'alpha', races, SPEC) })
        : route.abort(),
    );
    await page.goto(url);
    await page.waitForFunction(() => 'printedAt' in window, undefined, { timeout: 10_000 });
    const { loadedAt, printedAt, barsAtPrint } = await page.evaluate(() => {
      const w = window as unknown as Record<string, number>;
      return { loadedAt: w.loadedAt, printedAt: w.printedAt, barsAtPrint: w.barsAtPrint };
    });
    await page.close();
    expect(barsAtPrint).toBe(2);
    expect(printedAt - loadedAt).toBeGreaterThanOrEqual(595);
  }, 30_000);
});

describe('collecting sheets printed by Chromium', () => {
  it('prints every page of every copy on A4, fetching nothing', async () => {
    // 0 entries: 20 positions on 3 pages; 30 entries: 33 positions on 5 pages; two copies of the second.
    const html = buildCollectingSheetsHtml(
      { name: 'Winter League', date: '2025-03-15' },
      [
        { ...races[1], copies: 1 },
        { ...races[0], copies: 2 },
        { name: 'Skipped', entry_count: 500, copies: 0 },
      ],
      SPEC,
    );
    const { page, requests } = await open(html);
    const pdf = join(work, 'sheets.pdf');
    writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    const lastNumbers = await page.$$eval('.sheet-page', (pages) =>
      pages.map((p) =>
        [...p.querySelectorAll('.pos-num')]
          .map((cell) => cell.textContent)
          .filter(Boolean)
          .map(Number)
          .at(-1),
      ),
    );
    await page.context().close();
    expect(requests).toEqual([]);
    expect(lastNumbers).toEqual([8, 16, 20, 8, 16, 24, 32, 33, 8, 16, 24, 32, 33]);
    expect(pdfPages(pdf)).toEqual({ count: 13, allA4: true });
  }, 60_000);

  // 63.5 × 38 mm without a gap between 15.5 mm margins: seven rows would fit without the header.
  const SMALL = { ...SPEC, label_width_mm: 63.5, label_height_mm: 38, label_gap_v_mm: 0, label_margin_top_mm: 15.5, label_margin_bottom_mm: 15.5 };
  it.each([
    ['the default label specification', SPEC, 4, 17],
    ['63.5 × 38 mm labels without a vertical gap', SMALL, 6, 12],
  ])(
    'with %s, every page holds whole positions only',
    async (_, spec, rows, sheetPages) => {
      // 100 entries: 110 positions; 20 entries: 22.
      const html = buildCollectingSheetsHtml(
        { name: 'Winter League', date: '2025-03-15' },
        [
          { name: 'Girls U13', entry_count: 100 },
          { name: 'Open', entry_count: 20 },
        ],
        spec,
      );
      const { page } = await open(html);
      const pdf = join(work, `sheets-${rows}.pdf`);
      writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
      const sheets = await page.$$eval('.sheet-page', (pages) =>
        pages.map((p) => ({
          title: p.querySelector('.sheet-title')?.textContent ?? '',
          rows: p.querySelectorAll('tr').length,
          last: [...p.querySelectorAll('.pos-num')]
            .map((cell) => cell.textContent)
            .filter(Boolean)
            .map(Number)
            .sort((a, b) => a - b)
            .at(-1),
        })),
      );
      await page.context().close();
      expect(sheets).toHaveLength(sheetPages);
      expect(sheets[0].rows).toBe(rows);
      expect(pdfPages(pdf)).toEqual({ count: sheetPages, allA4: true });
      // Each printed page starts with its own header and ends with its own last position.
      sheets.forEach((sheet, i) => {
        const text = execFileSync('pdftotext', ['-layout', '-f', String(i + 1), '-l', String(i + 1), pdf, '-'], { encoding: 'utf8' });
        expect(text.trimStart().startsWith(sheet.title), sheet.title).toBe(true);
        expect(text.split(/\s+/)).toContain(String(sheet.last));
      });
    },
    60_000,
  );
});
