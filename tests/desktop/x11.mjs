// What the X server knows of the program's windows, read with xwininfo and xprop; key presses sent
// with xdotool; window contents read with ImageMagick.
import { execFileSync } from 'node:child_process';

// A tool's complaint (a window that closed while it was asked about) goes into its error, not the log.
const run = (tool, args) =>
  execFileSync(tool, args, { encoding: 'utf8', timeout: 10_000, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, LC_ALL: 'C.UTF-8' } });

export function topLevelWindows() {
  return [...run('xwininfo', ['-root', '-children']).matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]);
}

export function property(id, name) {
  const line = run('xprop', ['-id', id, name]);
  return line.includes('not found') || line.includes('no such atom') ? null : line;
}

export function textProperty(id, name) {
  const line = property(id, name);
  const m = line?.match(/= "(.*)"\s*$/s);
  return m ? m[1] : null;
}

export function geometry(id) {
  const info = run('xwininfo', ['-id', id]);
  const read = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { width: read('Width'), height: read('Height'), viewable: /Map State: IsViewable/.test(info) };
}

// The mapped top-level windows whose role is `role`.
export function windowsWithRole(role) {
  return topLevelWindows().filter((id) => textProperty(id, 'WM_WINDOW_ROLE') === role && geometry(id).viewable);
}

// The mapped top-level windows titled `title`.
export function windowsTitled(title) {
  return topLevelWindows().filter((id) => textProperty(id, '_NET_WM_NAME') === title && geometry(id).viewable);
}

// Real key presses (through the XTEST extension) to the window that has the input focus.
export function xdotool(args) {
  run('xdotool', args);
}

// The window's contents as the X server shows them, written to `path` as PNG.
export function screenshot(id, path) {
  run('import', ['-window', id, `png:${path}`]);
}

export function imageSummary(path) {
  const [width, height, colours] = run('identify', ['-format', '%w %h %k', path]).split(' ').map(Number);
  return { width, height, colours };
}
