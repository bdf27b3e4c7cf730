import type { Browser } from '@playwright/test';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_LABEL_SPEC } from '../database/label-spec';
import { launchChromium } from '../../tests/support/launch-chromium';
import { buildCollectingSheetsHtml } from './collecting-sheets-html';
import { buildLabelsHtml } from './labels-html';
import { buildProgrammeHtml } from './programme-html';
import { buildFullReportHtml, buildResultsHtml } from './results-html';
import { exportResultsTxt } from './results-txt';
import { finish, raceResults } from '../../tests/support/results-fixture';
import { buildStartListHtml } from './start-list-html';

// Text that would become markup, an attribute break-out or a script if written unescaped.
const HOSTILE = `<img src=x onerror="window.__hit=1">"&amp;<b>`;

const meeting = { name: HOSTILE, date: HOSTILE, venue: HOSTILE, logo: `x" onerror="window.__hit=1` };
const race = { name: HOSTILE, distance_km: 3, gender_filter: 'F', age_filter: HOSTILE, start_time: HOSTILE, sequence_order: null, entry_count: 2 };
const row = finish(1, {
  first_name: HOSTILE,
  last_name: HOSTILE,
  team_code: HOSTILE,
  team_name: HOSTILE,
  age_category: HOSTILE,
  gender: 'F',
  finish_time: HOSTILE,
});
const results = { ...raceResults([row, { ...row, place: 2, dnf: 1 }]), meeting, race };
const athlete = {
  team_id: 1,
  first_name: HOSTILE,
  last_name: HOSTILE,
  dob: HOSTILE,
  gender: 'F',
  age_category: HOSTILE,
  bib_number: 3,
  team_name: HOSTILE,
  team_code: HOSTILE,
} as const;
const spec = DEFAULT_LABEL_SPEC;

const documents: [string, string, string][] = [
  ['results', buildResultsHtml(results), `${HOSTILE} — Results`],
  ['full report', buildFullReportHtml(results), `${HOSTILE} — Results`],
  ['start list', buildStartListHtml(meeting, race, [row]), `Start List — ${HOSTILE}`],
  ['programme (print centre)', buildProgrammeHtml(meeting, [race], 'print-centre'), `Programme — ${HOSTILE}`],
  ['programme (programme page)', buildProgrammeHtml(meeting, [race], 'programme-page'), `Programme — ${HOSTILE}`],
  ['labels', buildLabelsHtml(meeting, [athlete], 'team', [race], spec), `Labels — ${HOSTILE}`],
  ['collecting sheets', buildCollectingSheetsHtml(meeting, [race], spec), `Collecting Sheets — ${HOSTILE}`],
];

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
}, 30_000);
afterAll(async () => {
  await browser?.close();
});

describe('generated documents in Chromium', () => {
  it.each(documents)(
    '%s: standards mode, UTF-8, every stored text shown literally, nothing fetched',
    async (_, html, title) => {
      const page = await browser.newPage();
      const requests: string[] = [];
      await page.route('**/*', (route) => {
        requests.push(route.request().url());
        return route.abort();
      });
      page.on('dialog', (dialog) => dialog.dismiss());
      await page.setContent(html, { waitUntil: 'load' });
      const seen = await page.evaluate(() => ({
        mode: document.compatMode,
        charset: document.querySelector('meta[charset]')?.getAttribute('charset'),
        styles: document.querySelectorAll('style').length,
        title: document.title,
        hit: (window as unknown as { __hit?: number }).__hit,
        injected: document.querySelectorAll('body b img, [onerror]').length,
        text: document.body.textContent ?? '',
      }));
      await page.close();
      expect(seen).toMatchObject({ mode: 'CSS1Compat', charset: 'utf-8', styles: 1, title, hit: undefined, injected: 0 });
      expect(seen.text).toContain(HOSTILE);
      expect(requests).toEqual([]);
    },
    30_000,
  );

  it('the text export writes stored text unchanged', () => {
    expect(exportResultsTxt(results).text).toContain(`RESULTS: ${HOSTILE}`);
  });
});
