import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// Chromium and the desktop window's WebKitGTK both draw what the bundled Barlow lacks with the
// fonts that fontconfig offers, so every symbol the interface writes must have one there.
const UI = join(import.meta.dirname, '..');
const INVISIBLE = new Set(['\u200d', '\ufe0f']);

function interfaceSources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return interfaceSources(path);
    return /\.(svelte|ts|html|css)$/.test(entry.name) && !entry.name.endsWith('.test.ts') ? [path] : [];
  });
}

function symbolsWritten(): string[] {
  const found = new Set<string>();
  for (const file of interfaceSources(UI)) {
    for (const char of readFileSync(file, 'utf8')) if (char.codePointAt(0)! > 0x7f && !INVISIBLE.has(char)) found.add(char);
  }
  return [...found].sort();
}

/** Every code point that some installed font has a glyph for, as fontconfig lists them ("20-7e a0-17f 192 …"). */
function installedRanges(): [number, number][] {
  const listed = execFileSync('fc-list', ['--format', '%{charset}\n'], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  return listed
    .split(/\s+/)
    .filter((range) => range !== '')
    .map((range) => {
      const [from, to = from] = range.split('-').map((hex) => Number.parseInt(hex, 16));
      return [from, to];
    });
}

describe('the fonts installed by set-up', () => {
  it('draw every symbol the interface writes', () => {
    const symbols = symbolsWritten();
    expect(symbols).toContain('＋');
    const ranges = installedRanges();
    const hasFontFor = (char: string) => ranges.some(([from, to]) => from <= char.codePointAt(0)! && char.codePointAt(0)! <= to);
    expect(symbols.filter((char) => !hasFontFor(char)).map((char) => `${char} U+${char.codePointAt(0)!.toString(16)}`)).toEqual([]);
  });
});
