import { test, expect } from '../fixtures';

// The theme's shared styles as screens use them: an element of each class, laid out in the
// running interface, with the computed values its look names.
const SHARED_STYLES: { classes: string; tag?: string; css: Record<string, string> }[] = [
  { classes: 'btn btn-sm', tag: 'button', css: { 'padding-top': '5px', 'padding-left': '10px', 'font-size': '11px' } },
  { classes: 'btn btn-lg', tag: 'button', css: { 'padding-top': '11px', 'padding-left': '22px', 'font-size': '15px' } },
  { classes: 'btn btn-icon', tag: 'button', css: { 'padding-top': '7px', 'padding-left': '7px', 'font-size': '13px' } },
  {
    classes: 'card-header',
    css: {
      display: 'flex',
      'justify-content': 'space-between',
      'padding-bottom': '12px',
      'border-bottom': '1px solid rgb(45, 74, 45)',
      'margin-bottom': '16px',
    },
  },
  { classes: 'place-1', css: { 'font-weight': '800', color: 'rgb(252, 211, 77)' } },
  { classes: 'place-2', css: { 'font-weight': '800', color: 'rgb(203, 213, 225)' } },
  { classes: 'place-3', css: { 'font-weight': '800', color: 'rgb(251, 146, 60)' } },
  { classes: 'flex-center', css: { display: 'flex', 'align-items': 'center', 'justify-content': 'center' } },
  { classes: 'flex-between', css: { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between' } },
  { classes: 'gap-sm', css: { gap: '6px' } },
  { classes: 'gap', css: { gap: '12px' } },
  { classes: 'gap-lg', css: { gap: '20px' } },
  { classes: 'mt', css: { 'margin-top': '12px' } },
  { classes: 'mt-lg', css: { 'margin-top': '24px' } },
  { classes: 'mb', css: { 'margin-bottom': '12px' } },
  { classes: 'text-center', css: { 'text-align': 'center' } },
  { classes: 'text-right', css: { 'text-align': 'right' } },
];

test('every shared style of the theme has the look its name stands for', async ({ page }) => {
  await expect(page.getByRole('heading', { name: 'Meetings', level: 1 })).toBeVisible();
  const computed = await page.evaluate((styles) => {
    const host = document.createElement('div');
    document.body.append(host);
    return styles.map(({ classes, tag, css }) => {
      const el = document.createElement(tag ?? 'div');
      el.className = classes;
      el.textContent = 'x';
      host.append(el);
      const style = getComputedStyle(el);
      return Object.fromEntries(Object.keys(css).map((name) => [name, style.getPropertyValue(name)]));
    });
  }, SHARED_STYLES);
  expect(computed).toEqual(SHARED_STYLES.map((s) => s.css));
});
