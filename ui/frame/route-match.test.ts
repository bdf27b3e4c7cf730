import { describe, expect, it } from 'vitest';
import { matchPattern } from './route-match';
import { resolveRoute } from './routes';

describe('matchPattern', () => {
  it.each([
    ['/', '/', {}],
    ['/about', '/about', {}],
    ['/meeting/[id]', '/meeting/12', { id: '12' }],
    ['/meeting/[id]/capture/[race_id]', '/meeting/3/capture/44', { id: '3', race_id: '44' }],
  ])('%s matches %s', (pattern, path, params) => {
    expect(matchPattern(pattern, path)).toEqual(params);
  });

  it.each([
    ['/meeting/[id]', '/meeting/abc'],
    ['/meeting/[id]', '/meeting/1x'],
    ['/meeting/[id]', '/meeting/'],
    ['/meeting/[id]', '/meeting/1/extra'],
    ['/about', '/about/'],
    ['/', '/nowhere'],
  ])('%s does not match %s', (pattern, path) => {
    expect(matchPattern(pattern, path)).toBeNull();
  });
});

describe('resolveRoute', () => {
  it.each([
    ['/', '/'],
    ['/about', '/about'],
    ['/archive', '/archive'],
    ['/settings', '/settings'],
    ['/meeting/7', '/meeting/[id]'],
    ['/meeting/7/capture/9', '/meeting/[id]/capture/[race_id]'],
    ['/meeting/7/print', '/meeting/[id]/print'],
    ['/meeting/7/program', '/meeting/[id]/program'],
    ['/meeting/7/results/9', '/meeting/[id]/results/[race_id]'],
  ])('leads %s to the screen of %s', (path, pattern) => {
    expect(resolveRoute(path)?.route.pattern).toBe(pattern);
  });

  it.each(['/nowhere', '/meeting', '/meeting/7/capture', '/meeting/x/print', '/Archive'])('leads %s nowhere', (path) => {
    expect(resolveRoute(path)).toBeNull();
  });
});
