import { describe, expect, it } from 'vitest';
import { cleanScannedTime, isTimeText, readBib } from './entry-text';

describe('readBib', () => {
  it.each([
    ['123', 123],
    ['000123', 123],
    ['12abc', 12],
    ['-5', -5],
    ['+8', 8],
    ['0', 0],
    ['7 Smith', 7],
    ['12.9', 12],
    ['7:4x', 7],
    ['12: 34', 12],
  ])('reads %j as %d', (text, bib) => {
    expect(readBib(text)).toBe(bib);
  });

  it.each(['abc', '', '-', 'B12', '- 5', '#12'])('refuses %j, which does not begin with a number', (text) => {
    expect(readBib(text)).toBeNull();
  });

  it.each(['7:42', '12:34.5', '1:02:03', '7:', '000123:5'])('refuses %j, which has the form of a time', (text) => {
    expect(readBib(text)).toBeNull();
  });
});

describe('cleanScannedTime', () => {
  it.each([
    ['12:34', '12:34'],
    ['12:34.5', '12:345'],
    ['T 1:02:03 ', '1:02:03'],
    ['1234', '1234'],
    ['ab', ''],
  ])('keeps the digits and colons of %j: %j', (text, time) => {
    expect(cleanScannedTime(text)).toBe(time);
  });
});

describe('isTimeText', () => {
  it.each(['1:02:03', '12:34', '0:59', '75:10', '12:34.5', '1:02:03.9', '01:00:00'])('takes %j as a time', (text) => {
    expect(isTimeText(text)).toBe(true);
  });

  it.each(['00004604000448', '12:3', ':34', '12:60', '1:60:00', '123:00', '12:34.56', '12.34', '12:34:56:01', '1:2:03', '12:34 ', ''])(
    'refuses %j',
    (text) => {
      expect(isTimeText(text)).toBe(false);
    },
  );
});
