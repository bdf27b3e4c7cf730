import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext } from '@playwright/test';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_LABEL_SPEC, type LabelSpec } from '../database/label-spec';
import { checkLabelSpecFit } from '../screens/print/label-spec-bounds';
import { launchChromium } from '../../tests/support/launch-chromium';
import type { LabelAthlete, PrintRace } from './document-rows';
import { buildLabelsHtml } from './labels-html';

// Common A4 sticker sheets, laid out as their makers give them.
const sheet = (cols: number, rows: number, width: number, height: number, top: number, left: number, gapH: number, gapV: number): LabelSpec => ({
  ...DEFAULT_LABEL_SPEC,
  label_cols: cols,
  label_rows: rows,
  label_width_mm: width,
  label_height_mm: height,
  label_margin_top_mm: top,
  label_margin_left_mm: left,
  label_gap_h_mm: gapH,
  label_gap_v_mm: gapV,
});
const SHEETS: [string, LabelSpec][] = [
  ['2 × 5 of 96 × 50', DEFAULT_LABEL_SPEC],
  ['2 × 7 of 99.1 × 38.1', sheet(2, 7, 99.1, 38.1, 15.15, 4.65, 2.5, 0)],
  ['3 × 7 of 63.5 × 38.1', sheet(3, 7, 63.5, 38.1, 15.15, 7.25, 2.5, 0)],
  ['3 × 8 of 70 × 37', sheet(3, 8, 70, 37, 0.5, 0, 0, 0)],
  ['3 × 11 of 70 × 25', sheet(3, 11, 70, 25, 11, 0, 0, 0)],
];

const races: PrintRace[] = [
  { name: 'Girls U13', distance_km: 3, gender_filter: 'F', age_filter: 'U13', start_time: '09:00', sequence_order: 1, entry_count: 0 },
];

// A meeting of 136 athletes with the longest names it has; every fifth without a team.
const LAST = ['van der Westhuizen-Oppenheimer', 'Wolmarans-Bezuidenhout', 'Oosthuizen-Vermeulen'];
const athletes: LabelAthlete[] = Array.from({ length: 136 }, (_, i) => ({
  team_id: i % 5 === 4 ? null : 1 + (i % 3),
  first_name: 'Anna-Magdalena Christelle',
  last_name: LAST[i % LAST.length],
  dob: '2012-04-03',
  gender: 'F',
  age_category: 'U13',
  bib_number: i === 135 ? 999999 : 1 + i * 7,
  team_name: i % 5 === 4 ? null : 'Hoërskool Zwartkop-Wonderboom Atletiekklub',
  team_code: i % 5 === 4 ? null : 'HZWA',
}));
const bibs = athletes.map((athlete) => String(athlete.bib_number).padStart(6, '0'));

const DPI = 300;
const px = (mm: number): number => Math.round((mm * DPI) / 25.4);

type Gray = { width: number; height: number; pixels: Buffer };

function readPgm(file: string): Gray {
  const data = readFileSync(file);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(data.subarray(0, 40).toString('latin1'));
  if (!header) throw new Error(`${file} is not an 8-bit PGM`);
  const [text, width, height] = header;
  return { width: Number(width), height: Number(height), pixels: data.subarray(text.length) };
}

function writeCrop(file: string, image: Gray, x: number, y: number, width: number, height: number): void {
  const rows = Array.from({ length: height }, (_, row) => image.pixels.subarray((y + row) * image.width + x, (y + row) * image.width + x + width));
  writeFileSync(file, Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), ...rows]));
}

/** What zbarimg reads in each file, by file. Bars stand upright, so every eighth row is scanned and no column. */
function decode(files: string[]): Map<string, string[]> {
  const run = spawnSync('zbarimg', ['--xml', '--nodbus', '-Sdisable', '-Scode128.enable', '-Sx-density=0', '-Sy-density=8', ...files], {
    encoding: 'utf8',
  });
  const read = new Map<string, string[]>(files.map((file) => [file, []]));
  for (const [, href, body] of run.stdout.matchAll(/<source href='([^']+)'>([\s\S]*?)<\/source>/g)) {
    read.set(
      href,
      [...body.matchAll(/<data><!\[CDATA\[(.*?)\]\]><\/data>/g)].map((m) => m[1]),
    );
  }
  return read;
}

type Measured = {
  bib: string;
  bibInside: boolean;
  bibAt: [number, number, number, number];
  barcodeAt: [number, number, number, number];
  namesOnOneLine: boolean;
  quietLeft: number;
  quietRight: number;
};

let browser: Browser;
let context: BrowserContext;
let work: string;

beforeAll(async () => {
  browser = await launchChromium();
  context = await browser.newContext();
  // The document prints itself; here it is printed to PDF instead.
  await context.addInitScript(() => {
    window.print = () => {};
  });
  work = mkdtempSync(join(tmpdir(), 'vexo-label-sheets-'));
}, 30_000);

afterAll(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('label sheets of 136 athletes with long names, printed by Chromium and scanned', () => {
  it.each(SHEETS)(
    '%s: every label shows its whole bib and a barcode that scans as it, in its own cell',
    async (name, spec) => {
      expect(checkLabelSpecFit(spec)).toEqual([]);
      const page = await context.newPage();
      // The sheet is laid out for print only.
      await page.emulateMedia({ media: 'print' });
      await page.setContent(buildLabelsHtml({ name: 'Winter League' }, athletes, 'alpha', races, spec), { waitUntil: 'load' });

      const measured: Measured[] = await page.$$eval('.label:not(.label-empty)', (labels) =>
        labels.map((label) => {
          const box = (el: Element) => el.getBoundingClientRect();
          const at = (el: Element): [number, number, number, number] => {
            const outer = box(label);
            const inner = box(el);
            return [inner.left - outer.left, inner.top - outer.top, inner.width, inner.height].map((v) => Math.round(v * 100) / 100) as [
              number,
              number,
              number,
              number,
            ];
          };
          const outer = box(label);
          const bib = label.querySelector('.bib-num')!;
          const b = box(bib);
          // One path draws the bars, in units of half a module.
          const path = label.querySelector('svg.barcode-svg path') as SVGPathElement;
          const bars = box(path);
          const module = (2 * bars.width) / path.getBBox().width;
          const barsLeft = bars.left;
          const barsRight = bars.right;
          const border = parseFloat(getComputedStyle(label).borderRightWidth);
          const names = [...label.querySelectorAll('.team-name, .athlete-name')];
          return {
            bib: bib.textContent ?? '',
            bibInside: b.left >= outer.left && b.right <= outer.right && b.top >= outer.top && b.bottom <= outer.bottom,
            bibAt: at(bib),
            barcodeAt: at(label.querySelector('svg.barcode-svg')!),
            namesOnOneLine: names.every((el) => {
              const text = document.createRange();
              text.selectNodeContents(el);
              return new Set([...text.getClientRects()].map((line) => Math.round(line.top))).size <= 1;
            }),
            quietLeft: (barsLeft - box(label.querySelector('.label-left')!).right) / module,
            quietRight: (outer.right - border - barsRight) / module,
          };
        }),
      );
      expect(measured.map((label) => label.bib)).toEqual(bibs);
      for (const label of measured) {
        expect(label, label.bib).toMatchObject({
          bib: label.bib,
          bibInside: true,
          bibAt: measured[0].bibAt,
          barcodeAt: measured[0].barcodeAt,
          namesOnOneLine: true,
        });
        expect(label.quietLeft, label.bib).toBeGreaterThanOrEqual(9.99);
        expect(label.quietRight, label.bib).toBeGreaterThanOrEqual(9.99);
      }

      const slug = name.replace(/\W+/g, '-');
      const pdf = join(work, `${slug}.pdf`);
      writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
      await page.close();
      const capacity = spec.label_cols * spec.label_rows;
      const info = execFileSync('pdfinfo', ['-f', '1', '-l', '999', pdf], { encoding: 'utf8' });
      const pageCount = Math.ceil(athletes.length / capacity);
      expect(Number(/^Pages:\s+(\d+)/m.exec(info)?.[1])).toBe(pageCount);
      expect(info.match(/^Page\s+\d+ size:.*\(A4\)$/gm)).toHaveLength(pageCount);

      execFileSync('pdftoppm', ['-r', String(DPI), '-gray', pdf, join(work, `${slug}-page`)]);
      const pages = readdirSync(work)
        .filter((file) => file.startsWith(`${slug}-page-`))
        .sort();
      const images = pages.map((file) => readPgm(join(work, file)));
      const crops: string[] = [];
      athletes.forEach((_, i) => {
        const image = images[Math.floor(i / capacity)];
        const cell = i % capacity;
        const col = cell % spec.label_cols;
        const row = Math.floor(cell / spec.label_cols);
        const left = spec.label_margin_left_mm + col * (spec.label_width_mm + spec.label_gap_h_mm);
        const top = spec.label_margin_top_mm + row * (spec.label_height_mm + spec.label_gap_v_mm);
        // Where the barcode sits in its cell on screen, quiet zone included; CSS pixels are 1/96 inch.
        const [x, y, width, height] = measured[0].barcodeAt.map((cssPx) => (cssPx * 25.4) / 96);
        const crop = join(work, `${slug}-cell-${String(i).padStart(3, '0')}.pgm`);
        writeCrop(crop, image, px(left + x), px(top + y), px(width), px(height));
        crops.push(crop);
      });
      const read = decode(crops);
      expect(crops.map((crop) => read.get(crop))).toEqual(bibs.map((bib) => [bib]));
    },
    300_000,
  );
});
