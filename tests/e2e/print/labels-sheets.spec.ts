import type { Page } from '@playwright/test';
import { test, expect } from '../fixtures';
import { seedCentre } from './centre-data';
import { capturePrints, printFrames, printedDocuments } from './printed';

async function openView(page: Page, url: string, view: '🏷 Labels' | '📄 Sheets'): Promise<void> {
  await page.goto(url);
  await page.getByRole('tab', { name: view }).click();
}

type PrintedLabel = { code: string; team: string; name: string; bib: string; barcode: string | null; bars: number; cat: string; dob: string };

/** The pages of a printed label document, each a list of its labels (null for an empty cell). */
async function labelPages(page: Page, html: string): Promise<(PrintedLabel | null)[][]> {
  return page.evaluate((markup) => {
    const doc = new DOMParser().parseFromString(markup, 'text/html');
    const text = (cell: Element, selector: string) => cell.querySelector(selector)?.textContent ?? '';
    return [...doc.querySelectorAll('.label-page')].map((labelPage) =>
      [...labelPage.querySelectorAll('.label')].map((cell) =>
        cell.classList.contains('label-empty')
          ? null
          : {
              code: text(cell, '.team-code'),
              team: text(cell, '.team-name'),
              name: text(cell, '.athlete-name'),
              bib: text(cell, '.bib-num'),
              barcode: cell.querySelector('svg.barcode-svg')!.getAttribute('data-bib'),
              bars: (cell.querySelector('svg.barcode-svg path')?.getAttribute('d') ?? '').split('M').length - 1,
              cat: text(cell, '.cat-dist'),
              dob: text(cell, '.dob'),
            },
      ),
    );
  }, html);
}

const names = (pages: (PrintedLabel | null)[][]) => pages.map((cells) => cells.map((cell) => cell?.name ?? '·'));
const info = (page: Page) => page.locator('p.info');

test.describe('labels', () => {
  test('by team, each team starts a new page, teams in name order and athletes without a team last', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    await expect(page.getByRole('heading', { name: 'Athlete Barcodes Labels' })).toBeVisible();
    // Alpha, Beta and the athletes without a team each start a page: three pages, as printed below.
    await expect(info(page)).toHaveText('Each team prints on a new page. 8 labels will be printed. 3 page(s) estimated.');
    await expect(page.locator('.preview .label')).toHaveCount(10);
    await expect(page.getByText('Layout preview: 2 cols × 5 rows (96×50mm per label)')).toBeVisible();

    await page.getByRole('button', { name: '🖨 Print Labels' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    const pages = await labelPages(page, (await printedDocuments(page))[0]);
    const empty = (n: number) => Array<string>(n).fill('·');
    expect(names(pages)).toEqual([
      ['Cole, Zac', 'Dube, Lia', 'Evans, Ann', ...empty(7)],
      ['Adams, Ama', 'Fox, Eve', 'Gray, Kim', ...empty(7)],
      ['Botha, Nia', 'Hart, Sol'],
    ]);
    const evans = pages[0][2]!;
    // The label document carries its barcodes drawn.
    expect(evans).toMatchObject({ code: 'ALP', team: 'Alpha Club', bib: '000042', barcode: '000042', cat: 'Girls · U13 · 2.5km' });
    expect(evans.bars).toBeGreaterThan(10);
    expect(pages[2][1]).toMatchObject({ code: '', team: '', bib: '000008', cat: 'Boys · U15 · 4km' });

    await page.getByLabel('Sort order').selectOption({ label: 'Alphabetical' });
    await expect(info(page)).toHaveText('8 labels will be printed. 1 page(s) estimated.');
    await page.getByRole('button', { name: '🖨 Print Labels' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(2);
    expect(names(await labelPages(page, (await printedDocuments(page))[1]))).toEqual([
      ['Adams, Ama', 'Botha, Nia', 'Cole, Zac', 'Dube, Lia', 'Evans, Ann', 'Fox, Eve', 'Gray, Kim', 'Hart, Sol'],
    ]);
  });

  test('a second click while the labels are on their way to the print dialog starts no second print, and the frame goes once printed', async ({
    readyPage: page,
    vexo,
  }) => {
    // A print that takes its time and then says it is done, as a print dialog does.
    await page.addInitScript(() => {
      if (window === window.top) {
        window.__printed = [];
        return;
      }
      window.print = () => {
        const end = performance.now() + 300;
        while (performance.now() < end);
        window.top!.__printed!.push(document.title);
        dispatchEvent(new Event('afterprint'));
      };
    });
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    const print = page.getByRole('button', { name: '🖨 Print Labels' });
    // Two clicks in one go: the second comes while the first print is still being prepared.
    await print.evaluate((button: HTMLButtonElement) => {
      button.click();
      button.click();
    });
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    await expect(print).toBeEnabled();
    // Released when printed, not a minute later.
    await expect.poll(() => printFrames(page)).toBe(0);
    expect(await printedDocuments(page)).toHaveLength(1);

    await print.click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(2);
  });

  test('a team filter narrows the labels and the athlete list, and "✕ Clear" lifts it', async ({ readyPage: page, vexo }) => {
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    const team = page.getByLabel('Filter by team');
    const athlete = page.getByLabel('Single athlete');
    await expect(team.locator('option')).toHaveText(['All teams', 'ALP — Alpha Club', 'BET — Beta Harriers']);
    await expect(athlete.locator('option')).toHaveText([
      '— All —',
      'Adams, Ama (BET)',
      'Botha, Nia (?)',
      'Cole, Zac (ALP)',
      'Dube, Lia (ALP)',
      'Evans, Ann (ALP)',
      'Fox, Eve (BET)',
      'Gray, Kim (BET)',
      'Hart, Sol (?)',
    ]);

    await team.selectOption({ label: 'ALP — Alpha Club' });
    await expect(page.locator('.filter-banner')).toHaveText(/Filtered to team: Alpha Club\s*✕ Clear/);
    await expect(info(page)).toContainText('3 labels will be printed. 1 page(s) estimated.');
    await expect(athlete.locator('option')).toHaveText(['— All —', 'Cole, Zac (ALP)', 'Dube, Lia (ALP)', 'Evans, Ann (ALP)']);

    await page.getByRole('button', { name: '✕ Clear' }).click();
    await expect(team).toHaveValue('');
    await expect(page.locator('.filter-banner')).toHaveCount(0);
    await expect(info(page)).toContainText('8 labels will be printed.');
  });

  test('a race filter selects whom its filters admit, entered or not', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    const race = page.getByLabel('Filter by race');
    await expect(race.locator('option')).toHaveText(['All races', 'Girls U11/U13', 'Boys U15', 'Open 3km']);

    // Girls of U11 and U13 ("U11, U13" as stored); only Adams is entered in that race.
    await race.selectOption({ label: 'Girls U11/U13' });
    await expect(info(page)).toContainText('4 labels will be printed.');
    await page.getByLabel('Filter by team').selectOption({ label: 'BET — Beta Harriers' });
    await expect(info(page)).toContainText('2 labels will be printed.');
    await page.getByRole('button', { name: '✕ Clear' }).click();
    await expect(info(page)).toContainText('4 labels will be printed. 3 page(s) estimated.');
    await page.getByRole('button', { name: '🖨 Print Labels' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    const empty = (n: number) => Array<string>(n).fill('·');
    expect(names(await labelPages(page, (await printedDocuments(page))[0]))).toEqual([
      ['Evans, Ann', ...empty(9)],
      ['Adams, Ama', 'Fox, Eve', ...empty(8)],
      ['Botha, Nia'],
    ]);
  });

  test('"🖨 Print Labels" is disabled while no label would print', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    const print = page.getByRole('button', { name: '🖨 Print Labels' });
    // Alpha Club has no boy of U15.
    await page.getByLabel('Filter by team').selectOption({ label: 'ALP — Alpha Club' });
    await page.getByLabel('Filter by race').selectOption({ label: 'Boys U15' });
    await expect(info(page)).toHaveText('Each team prints on a new page. 0 labels will be printed. 0 page(s) estimated.');
    await expect(print).toBeDisabled();
    await print.click({ force: true });

    await page.getByLabel('Filter by race').selectOption({ label: 'All races' });
    await expect(info(page)).toContainText('3 labels will be printed. 1 page(s) estimated.');
    await print.click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    expect(names(await labelPages(page, (await printedDocuments(page))[0]))).toEqual([['Cole, Zac', 'Dube, Lia', 'Evans, Ann']]);
  });

  test('a single late entry prints alone and clears the team and race filters', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '🏷 Labels');
    const team = page.getByLabel('Filter by team');
    const race = page.getByLabel('Filter by race');
    await team.selectOption({ label: 'BET — Beta Harriers' });
    await race.selectOption({ label: 'Boys U15' });
    await expect(info(page)).toContainText('0 labels will be printed. 0 page(s) estimated.');

    await page.getByLabel('Single athlete').selectOption({ label: 'Fox, Eve (BET)' });
    await expect(team).toHaveValue('');
    await expect(race).toHaveValue('');
    await expect(race).toBeDisabled();
    await expect(page.locator('.filter-banner')).toHaveText(/🏷 Single athlete mode — only 1 label will print.\s*✕ Clear/);
    await expect(info(page)).toContainText('1 labels will be printed. 1 page(s) estimated.');

    // Labels options outlive a look at another view.
    await page.getByRole('tab', { name: '📋 Programme' }).click();
    await page.getByRole('tab', { name: '🏷 Labels' }).click();
    await expect(page.getByLabel('Single athlete').locator('option:checked')).toHaveText('Fox, Eve (BET)');

    await page.getByRole('button', { name: '🖨 Print Labels' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    const pages = await labelPages(page, (await printedDocuments(page))[0]);
    expect(pages).toEqual([
      [
        {
          code: 'BET',
          team: 'Beta Harriers',
          name: 'Fox, Eve',
          bib: '000006',
          barcode: '000006',
          bars: expect.any(Number),
          cat: 'Girls · U13 · 2.5km',
          dob: '2013/05/09',
        },
      ],
    ]);

    await page.getByRole('button', { name: '✕ Clear' }).click();
    await expect(race).toBeEnabled();
    await expect(info(page)).toContainText('8 labels will be printed.');
  });
});

test.describe('collecting sheets', () => {
  test('copies per race decide what prints; "Set at least 1 copy for a race" when none has one', async ({ readyPage: page, vexo }) => {
    await capturePrints(page);
    const { meetingId } = await seedCentre(vexo);
    await openView(page, vexo.urlFor(`/meeting/${meetingId}/print`), '📄 Sheets');
    await expect(page.getByText('Set how many copies to print per race. Cell size matches your label spec (96×50mm).')).toBeVisible();

    const row = (name: string) => page.getByRole('listitem', { name });
    const copies = (name: string) =>
      row(name)
        .getByRole('group', { name: `Copies of ${name}` })
        .locator('output');
    const races = ['Girls U11/U13', 'Boys U15', 'Open 3km'];
    await expect(page.getByRole('listitem')).toHaveText([/^Girls U11\/U13/, /^Boys U15/, /^Open 3km/]);
    await expect(row('Girls U11/U13')).toContainText('Women · U11/ U13 · 2.5km');
    await expect(row('Girls U11/U13')).toContainText('1 entries → 20 positions');
    await expect(row('Open 3km')).toContainText('8 entries → 20 positions');
    for (const name of races) await expect(copies(name)).toHaveText('1');

    for (const name of races) {
      await row(name).getByRole('button', { name: 'Fewer copies' }).click();
      await expect(copies(name)).toHaveText('0');
      await expect(row(name).getByRole('button', { name: 'Fewer copies' })).toBeDisabled();
    }
    await page.getByRole('button', { name: '🖨 Print All Sheets' }).click();
    await expect(page.getByText('Set at least 1 copy for a race')).toBeVisible();
    expect(await printFrames(page)).toBe(0);

    await row('Girls U11/U13').getByRole('button', { name: 'More copies' }).click();
    await row('Girls U11/U13').getByRole('button', { name: 'More copies' }).click();
    await row('Open 3km').getByRole('button', { name: 'More copies' }).click();
    // Copies outlive a look at another view.
    await page.getByRole('tab', { name: '📋 Programme' }).click();
    await page.getByRole('tab', { name: '📄 Sheets' }).click();
    await expect(copies('Girls U11/U13')).toHaveText('2');

    await page.getByRole('button', { name: '🖨 Print All Sheets' }).click();
    await expect.poll(() => printedDocuments(page)).toHaveLength(1);
    const titles = await page.evaluate(
      (markup) => [...new DOMParser().parseFromString(markup, 'text/html').querySelectorAll('.sheet-title')].map((t) => t.textContent),
      (await printedDocuments(page))[0],
    );
    const girls = 'Girls U11/U13 (Spring XC 2025-03-15)';
    expect(titles).toEqual([
      `${girls} Page 1 — Copy 1`,
      `${girls} Page 2 — Copy 1`,
      `${girls} Page 3 — Copy 1`,
      `${girls} Page 1 — Copy 2`,
      `${girls} Page 2 — Copy 2`,
      `${girls} Page 3 — Copy 2`,
      'Open 3km (Spring XC 2025-03-15) Page 1',
      'Open 3km (Spring XC 2025-03-15) Page 2',
      'Open 3km (Spring XC 2025-03-15) Page 3',
    ]);
  });
});
