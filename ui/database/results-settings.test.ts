import { describe, expect, it } from 'vitest';
import { decodeMedalBands, defaultResultsSettings, encodeMedalBands, readTeamScorers } from './results-settings';

describe('readTeamScorers', () => {
  it.each([
    [7, 7],
    [4.9, 4],
    ['7', 7],
    ['12 runners', 12],
    [' 3', 3],
    [0, 5],
    [-1, 5],
    [0.5, 5],
    ['-3', 5],
    [null, 5],
    ['', 5],
    ['many', 5],
    [Number.NaN, 5],
    [true, 5],
  ])('reads %j as %d', (stored, count) => {
    expect(readTeamScorers(stored)).toBe(count);
  });
});

describe('medal bands', () => {
  it('stores the list as a JSON string whose content is the list', () => {
    const bands = [{ from: 1, to: 3, medal: 'gold' as const }];
    const columnValue = JSON.stringify(encodeMedalBands(bands));
    expect(columnValue).toBe('"[{\\"from\\":1,\\"to\\":3,\\"medal\\":\\"gold\\"}]"');
    expect(decodeMedalBands(JSON.parse(columnValue))).toEqual(bands);
  });

  it('reads an empty stored list as no medals', () => {
    expect(decodeMedalBands('[]')).toEqual([]);
  });

  it.each([[null], [''], [[{ from: 1, to: 1, medal: 'gold' }]]])('falls back to the defaults for %j', (stored) => {
    expect(decodeMedalBands(stored)).toEqual(defaultResultsSettings().medalBands);
  });

  it("fails with the JSON reader's text for a broken list", () => {
    let readerText = '';
    try {
      JSON.parse('[{"from":1');
    } catch (error) {
      readerText = (error as Error).message;
    }
    expect(() => decodeMedalBands('[{"from":1')).toThrow(readerText);
  });

  it('hands out a copy that can be edited without touching the defaults', () => {
    const bands = decodeMedalBands(null);
    bands[0].to = 9;
    bands.push({ from: 10, to: 20, medal: 'bronze' });
    expect(defaultResultsSettings().medalBands).toEqual([
      { from: 1, to: 1, medal: 'gold' },
      { from: 2, to: 2, medal: 'silver' },
      { from: 3, to: 3, medal: 'bronze' },
    ]);
  });
});
