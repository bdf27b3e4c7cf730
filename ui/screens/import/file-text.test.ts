import { describe, expect, it } from 'vitest';
import { decodeFileText } from './file-text';

const utf16 = (text: string, order: 'le' | 'be') => {
  const bytes = [...Buffer.from(text, 'utf16le')];
  if (order === 'be') for (let i = 0; i < bytes.length; i += 2) [bytes[i], bytes[i + 1]] = [bytes[i + 1], bytes[i]];
  return Uint8Array.from(order === 'le' ? [0xff, 0xfe, ...bytes] : [0xfe, 0xff, ...bytes]);
};

describe('decodeFileText', () => {
  const text = 'First\tLast\tTeam\nZoë\tO’Brien\tAbcde🦁\n';

  it.each([
    ['UTF-8', Uint8Array.from(Buffer.from(text, 'utf8'))],
    ['UTF-8 with its byte-order mark', Uint8Array.from([0xef, 0xbb, 0xbf, ...Buffer.from(text, 'utf8')])],
    ['UTF-16 little-endian with its mark', utf16(text, 'le')],
    ['UTF-16 big-endian with its mark', utf16(text, 'be')],
  ])('reads %s without the mark and without loss', (_case, bytes) => {
    expect(decodeFileText(bytes)).toEqual({ text, unreadable: 0 });
  });

  it('counts each byte that is not UTF-8 as one unreadable character', () => {
    // "Zoë Müller" in Windows-1252
    const bytes = Uint8Array.from([0x5a, 0x6f, 0xeb, 0x20, 0x4d, 0xfc, 0x6c, 0x6c, 0x65, 0x72]);
    expect(decodeFileText(bytes)).toEqual({ text: 'Zo\uFFFD M\uFFFDller', unreadable: 2 });
  });

  it('does not take UTF-16 without a mark for UTF-16', () => {
    const bytes = utf16('Ann', 'le').subarray(2);
    expect(decodeFileText(bytes).text).toBe('A\0n\0n\0');
  });
});
