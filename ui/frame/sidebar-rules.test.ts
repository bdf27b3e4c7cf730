import { describe, expect, it } from 'vitest';
import { defaultActiveRace, isMeetingPath } from './sidebar-rules';

describe('isMeetingPath', () => {
  it.each([
    ['/meeting/1', true],
    ['/meeting/12/capture/3', true],
    ['/meeting/4x', true],
    ['/meeting/', false],
    ['/meeting/x', false],
    ['/meetings/1', false],
    ['/', false],
    ['/archive', false],
  ])('%s → %s', (path, expected) => {
    expect(isMeetingPath(path)).toBe(expected);
  });
});

describe('defaultActiveRace', () => {
  const races = (...statuses: string[]) => statuses.map((status, i) => ({ id: i + 1, name: `R${i + 1}`, status, distance_km: 2, start_time: null }));

  it.each([
    [['finished', 'pending', 'active', 'pending'], 3],
    [['finished', 'pending', 'pending'], 2],
    [['finished', 'finished'], 1],
    [['active', 'active'], 1],
  ])('with statuses %j picks race %i', (statuses, id) => {
    expect(defaultActiveRace(races(...statuses))?.id).toBe(id);
  });

  it('picks nothing without races', () => {
    expect(defaultActiveRace([])).toBeNull();
  });
});
