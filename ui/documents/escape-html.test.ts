import { describe, expect, it } from 'vitest';
import { escapeHtml } from './escape-html';

describe('escapeHtml', () => {
  it.each([
    ['Smith & Sons', 'Smith &amp; Sons'],
    ['<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['say "hi"', 'say &quot;hi&quot;'],
    ['&amp;', '&amp;amp;'],
    ["O'Brien", "O'Brien"],
    ['Zoë · 🏃', 'Zoë · 🏃'],
    [42, '42'],
    [null, ''],
    [undefined, ''],
  ])('%j → %j', (input, output) => {
    expect(escapeHtml(input)).toBe(output);
  });
});
