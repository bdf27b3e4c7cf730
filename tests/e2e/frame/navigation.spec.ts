import { test, expect } from '../fixtures';
import { insertMeeting, localDate, reopen, whenReady } from './meeting-data';
import { watchCalls } from '../support/page-calls';

const FERN = 'rgb(106, 173, 106)';
const SURFACE3 = 'rgb(38, 62, 38)';

test.describe('global sidebar', () => {
  test('shows the brand, the four links in order with Meetings highlighted, and the version', async ({ page }) => {
    const sidebar = page.getByRole('complementary');
    await expect(sidebar.getByText('VEXO', { exact: true })).toBeVisible();
    await expect(sidebar.getByText('Cross Country')).toBeVisible();
    await expect(sidebar.getByRole('link')).toHaveText([/Meetings\s*$/, /Archive\s*$/, /Settings\s*$/, /About\s*$/]);

    const meetings = sidebar.getByRole('link', { name: 'Meetings' });
    await expect(meetings).toHaveAttribute('aria-current', 'page');
    await expect(meetings).toHaveCSS('color', FERN);
    await expect(meetings).toHaveCSS('background-color', SURFACE3);
    await expect(sidebar.locator('[aria-current]')).toHaveCount(1);

    // No archived meeting: no badge.
    await expect(sidebar.getByRole('link', { name: 'Archive', exact: true })).toBeVisible();
    await expect(sidebar.getByText('v0.1.0')).toBeVisible();
  });

  test('each link leads to its screen and moves the highlight; back and forward follow', async ({ readyPage: page, vexo }) => {
    const sidebar = page.getByRole('complementary');

    await sidebar.getByRole('link', { name: 'Archive' }).click();
    await expect(page).toHaveURL(/\/archive$/);
    await expect(page.getByRole('heading', { name: 'Archive', level: 1 })).toBeVisible();
    await expect(sidebar.getByRole('link', { name: 'Archive' })).toHaveAttribute('aria-current', 'page');
    await expect(sidebar.getByRole('link', { name: 'Meetings' })).not.toHaveAttribute('aria-current');

    await sidebar.getByRole('link', { name: 'About' }).click();
    await expect(page.getByRole('heading', { name: 'ℹ️ About VEXO' })).toBeVisible();

    await page.goBack();
    await expect(page).toHaveURL(/\/archive$/);
    await expect(page.getByRole('heading', { name: 'Archive', level: 1 })).toBeVisible();
    await page.goForward();
    await expect(page.getByRole('heading', { name: 'ℹ️ About VEXO' })).toBeVisible();

    await sidebar.getByRole('link', { name: 'Settings' }).click();
    await expect(page).toHaveURL(/\/settings$/);
    await expect(sidebar.getByRole('link', { name: 'Settings' })).toHaveAttribute('aria-current', 'page');
  });

  test('the archive badge counts archived meetings at start and keeps that count', async ({ readyPage: page, vexo }) => {
    const yesterday = localDate(-1);
    await insertMeeting(vexo, { name: 'Old Cup', date: yesterday, status: 'archived' });
    await insertMeeting(vexo, { name: 'League 1', date: yesterday });
    await insertMeeting(vexo, { name: 'League 2', date: yesterday });

    await reopen(page, vexo, '/');
    const sidebar = page.getByRole('complementary');
    await expect(sidebar.getByRole('link', { name: 'Archive 1' })).toBeVisible();

    const card = page.getByRole('article', { name: 'League 1' });
    await card.getByRole('button', { name: '📦' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: '📦 Archive' }).click();
    await expect(page.getByText('Meeting archived')).toBeVisible();
    await expect(card).toHaveCount(0);
    await expect(sidebar.getByRole('link', { name: 'Archive 1' })).toBeVisible();

    await reopen(page, vexo, '/');
    await expect(sidebar.getByRole('link', { name: 'Archive 2' })).toBeVisible();
  });

  test('routes its first statement by the network status, and asks again once the archive count has been answered', async ({ page, vexo }) => {
    const events: string[] = [];
    watchCalls(page, {
      sent: (call) => {
        if (call.cmd === 'get_network_status') events.push('status asked');
      },
      answered: (call) => {
        if (call.args?.query?.includes("status = 'archived'")) events.push('archive count answered');
      },
    });
    await reopen(page, vexo, '/');
    await whenReady(page, vexo);
    await expect.poll(() => events).toEqual(['status asked', 'archive count answered', 'status asked']);
  });
});

test.describe('routes', () => {
  test('every path of the route table leads to a screen, not the error page', async ({ readyPage: page, vexo }) => {
    const id = await insertMeeting(vexo, { name: 'Route Cup', date: '2025-03-15' });
    for (const path of [
      '/',
      '/about',
      '/archive',
      `/meeting/${id}`,
      `/meeting/${id}/capture/1`,
      `/meeting/${id}/print`,
      `/meeting/${id}/program`,
      `/meeting/${id}/results/1`,
      '/settings',
    ]) {
      await reopen(page, vexo, path);
      await expect(page.getByRole('main').locator('*').first(), path).toBeVisible();
      await expect(page.getByRole('heading', { name: '404' }), path).toHaveCount(0);
      await expect(page.getByRole('heading', { name: '500' }), path).toHaveCount(0);
    }
  });

  for (const path of ['/nowhere', '/meeting/abc', '/meeting/1/capture', '/archive/old']) {
    test(`${path} shows 404 beside the global sidebar`, async ({ page, vexo }) => {
      await reopen(page, vexo, path);
      const main = page.getByRole('main');
      await expect(main.getByRole('heading', { name: '404', level: 1 })).toBeVisible();
      await expect(main.getByText('Not Found')).toBeVisible();
      const sidebar = page.getByRole('complementary');
      await expect(sidebar.getByRole('link')).toHaveCount(4);
      await expect(sidebar.locator('[aria-current]')).toHaveCount(0);
    });
  }

  test('a screen that fails to load shows 500 and keeps the sidebar', async ({ readyPage: page, vexo }) => {
    const errors: string[] = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    await page.route(/\/_app\/AboutPage-[^/]+\.js$/, (route) => route.abort());

    await page.getByRole('link', { name: 'About' }).click();
    const main = page.getByRole('main');
    await expect(main.getByRole('heading', { name: '500', level: 1 })).toBeVisible();
    await expect(main.getByText('Internal Error')).toBeVisible();
    await expect(page.getByRole('complementary').getByRole('link')).toHaveCount(4);
    expect(errors.some((text) => text.includes('/about'))).toBe(true);

    await page.getByRole('link', { name: 'Meetings' }).click();
    await expect(page.getByRole('heading', { name: 'Meetings', level: 1 })).toBeVisible();
  });
});

test('the About page shows the brand, the maker, the version and the description', async ({ page }) => {
  await page.getByRole('link', { name: 'About' }).click();
  const main = page.getByRole('main');
  await expect(main.getByRole('heading', { name: 'ℹ️ About VEXO' })).toBeVisible();
  await expect(main.getByText('VEXO', { exact: true })).toBeVisible();
  await expect(main.getByText('Tarnwick')).toBeVisible();
  await expect(main.getByText('Version 0.1.0')).toBeVisible();
  await expect(main.getByText(/^VEXO is a desktop application/)).toHaveText(
    'VEXO is a desktop application for managing cross-country athletics meetings — athletes, teams, races, ' +
      'race-day capture, and printable programmes, labels, and result sheets. Built for South African club, ' +
      'school, and federation organisers.',
  );
  const logo = main.locator('img.logo-mark');
  await expect(logo).toHaveJSProperty('width', 56);
  await expect(main.getByRole('button')).toHaveCount(0);
  await expect(page.getByRole('complementary').getByText('v0.1.0')).toBeVisible();
});
