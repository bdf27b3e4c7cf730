import { describe, expect, it } from 'vitest';
import { logoSize } from './logo-size';

describe('logoSize', () => {
  it.each([
    ['fits already', 300, 120, 300, 120],
    ['exactly the limit', 512, 512, 512, 512],
    ['wide photo', 6000, 4000, 512, 341],
    ['tall banner', 200, 2048, 50, 512],
    ['a sliver keeps a pixel', 10000, 3, 512, 1],
  ])('%s: %i × %i is stored at %i × %i', (_, width, height, storedWidth, storedHeight) => {
    expect(logoSize(width, height)).toEqual({ width: storedWidth, height: storedHeight });
  });
});
