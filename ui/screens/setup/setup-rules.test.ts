import { describe, expect, it } from 'vitest';
import { allocationSummary } from './allocation-summary';
import { nextMedalBand } from './medal-bands';
import type { MedalBand } from '../../database';

describe('allocationSummary', () => {
  it.each([
    [{ allocated: 12, skipped_already: 3, skipped_ambiguous: 0, skipped_no_match: 2 }, 'Allocated: 12 · 3 already done · 2 no match'],
    [{ allocated: 0, skipped_already: 0, skipped_ambiguous: 0, skipped_no_match: 0 }, 'Allocated: 0'],
    [{ allocated: 0, skipped_already: 8, skipped_ambiguous: 1, skipped_no_match: 1 }, 'Allocated: 0 · 8 already done · 1 ambiguous · 1 no match'],
    [{ allocated: 4, skipped_already: 0, skipped_ambiguous: 2, skipped_no_match: 0 }, 'Allocated: 4 · 2 ambiguous'],
  ])('%j reads %j', (counts, text) => {
    expect(allocationSummary(counts)).toBe(text);
  });
});

describe('nextMedalBand', () => {
  const defaults: MedalBand[] = [
    { from: 1, to: 1, medal: 'gold' },
    { from: 2, to: 2, medal: 'silver' },
    { from: 3, to: 3, medal: 'bronze' },
  ];
  it.each([
    ['after the default bands', defaults, { from: 4, to: 13, medal: 'bronze' }],
    ['without bands', [], { from: 1, to: 10, medal: 'bronze' }],
    [
      'after a band whose end was emptied',
      [{ from: 5, to: null as unknown as number, medal: 'gold' as const }],
      { from: 1, to: 10, medal: 'bronze' },
    ],
    ['after a band out of order', [{ from: 20, to: 7, medal: 'silver' as const }], { from: 8, to: 17, medal: 'bronze' }],
  ])('%s', (_case, bands, next) => {
    expect(nextMedalBand(bands)).toEqual(next);
  });
});
