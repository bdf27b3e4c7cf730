import { describe, expect, it } from 'vitest';
import { errorText } from './invoke';

describe('errorText', () => {
  it.each([
    ['an Error', new Error('disk full'), 'disk full'],
    ['an error from another frame', { name: 'Error', message: 'printer offline' }, 'printer offline'],
    ['an Error without a message', new Error(''), 'Error'],
    ['a plain text', 'Not connected to a host', 'Not connected to a host'],
    ['an empty text', '', 'Unknown error'],
    ['null', null, 'Unknown error'],
    ['undefined', undefined, 'Unknown error'],
    ['a number', 42, '42'],
  ])('reads %s', (_, error, expected) => {
    expect(errorText(error)).toBe(expected);
  });
});
