import { describe, expect, it } from 'vitest';
import { linesThatFit } from './label-fit';

describe('linesThatFit', () => {
  it.each([
    [100, ['caption', 'dob', 'category', 'team', 'name']],
    [50, ['caption', 'dob', 'category', 'team', 'name']],
    [38, ['caption', 'dob', 'category', 'team', 'name']],
    [30, ['dob', 'category', 'team', 'name']],
    [25, ['team', 'name']],
    [20, ['name']],
    [15, []],
  ])('a %s mm label prints %j beside its bib', (height, lines) => {
    expect([...linesThatFit({ label_height_mm: height })].sort()).toEqual([...lines].sort());
  });
});
