import { describe, expect, it } from 'vitest';
import { cellTarget, LIST, runTarget, TABS } from './arrow-keys';

describe('runTarget', () => {
  it.each([
    // A list box: up and down, stopping at its ends.
    ['ArrowDown', 0, 3, LIST, 1],
    ['ArrowDown', 2, 3, LIST, 2],
    ['ArrowUp', 2, 3, LIST, 1],
    ['ArrowUp', 0, 3, LIST, 0],
    ['Home', 2, 3, LIST, 0],
    ['End', 0, 3, LIST, 2],
    ['ArrowRight', 0, 3, LIST, null],
    ['Enter', 0, 3, LIST, null],
    // A row of tabs: left and right, round its ends.
    ['ArrowRight', 0, 3, TABS, 1],
    ['ArrowRight', 2, 3, TABS, 0],
    ['ArrowLeft', 0, 3, TABS, 2],
    ['ArrowLeft', 1, 3, TABS, 0],
    ['Home', 1, 3, TABS, 0],
    ['End', 1, 3, TABS, 2],
    ['ArrowDown', 0, 3, TABS, null],
    ['ArrowDown', 0, 0, LIST, null],
  ] as const)('%s from %i of %i in %o goes to %o', (key, index, count, run, to) => {
    expect(runTarget(key, index, count, run)).toBe(to);
  });
});

describe('cellTarget', () => {
  it.each([
    ['ArrowRight', { row: 1, col: 0 }, false, { row: 1, col: 1 }],
    ['ArrowRight', { row: 1, col: 3 }, false, null],
    ['ArrowLeft', { row: 1, col: 2 }, false, { row: 1, col: 1 }],
    ['ArrowLeft', { row: 1, col: 0 }, false, null],
    ['ArrowDown', { row: 1, col: 2 }, false, { row: 2, col: 2 }],
    ['ArrowDown', { row: 4, col: 2 }, false, null],
    ['ArrowUp', { row: 1, col: 2 }, false, { row: 0, col: 2 }],
    ['ArrowUp', { row: 0, col: 2 }, false, null],
    // A choice list keeps Up and Down for its own choices, but not Left and Right.
    ['ArrowDown', { row: 1, col: 1 }, true, null],
    ['ArrowUp', { row: 1, col: 1 }, true, null],
    ['ArrowRight', { row: 1, col: 1 }, true, { row: 1, col: 2 }],
    ['Tab', { row: 1, col: 1 }, false, null],
  ] as const)('%s from %o (choice list %s) goes to %o', (key, at, ownsUpDown, to) => {
    expect(cellTarget(key, at, 5, 4, ownsUpDown)).toEqual(to);
  });
});
