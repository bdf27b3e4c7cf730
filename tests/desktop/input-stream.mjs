// One keyboard and one mouse for the desktop window, as real X input (XTEST) through a single
// long-lived xdotool that reads its commands line by line: a scanner's burst, a person's key and
// a click follow each other in the order sent and never interleave, as on one machine's input.
import { spawn } from 'node:child_process';
import { execFileSync } from 'node:child_process';

import { eventually } from './harness.mjs';

/** xdotool's names of the keys a label or a typed time holds. */
const KEY_NAMES = { ':': 'colon', '.': 'period', '-': 'minus', '\n': 'Return' };
const keyName = (char) => KEY_NAMES[char] ?? char;

export function openInputStream() {
  const tool = spawn('xdotool', ['-'], { stdio: ['pipe', 'ignore', 'inherit'], env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  const send = (line) => tool.stdin.write(`${line}\n`);
  return {
    /** A keyboard-wedge scanner: the label's characters and Return, `delayMs` between keys. */
    scan: (label, delayMs = 2) => send(`key --delay ${delayMs} ${[...label, '\n'].map(keyName).join(' ')}`),
    /** One key as a person presses it. */
    key: (char) => send(`key --delay 0 ${keyName(char)}`),
    /** A key held down (a person's Shift) until `keyUp`; the other stream's keys are read with it held. */
    keyDown: (name) => send(`keydown ${name}`),
    keyUp: (name) => send(`keyup ${name}`),
    /** A pause of the stream itself, kept whatever the time the sender takes. */
    pause: (ms) => send(`sleep ${ms / 1000}`),
    /** A left click at a point of the screen ("--sync" would wait for ever when the pointer is there already). */
    click: ({ x, y }) => send(`mousemove ${Math.round(x)} ${Math.round(y)} click 1`),
    /** Ends once every command sent has been carried out; one stuck for 10 s is ended. */
    close: () =>
      new Promise((resolve) => {
        const stuck = setTimeout(() => tool.kill(), 10_000);
        tool.once('exit', () => {
          clearTimeout(stuck);
          resolve();
        });
        tool.stdin.end();
      }),
  };
}

/** One click at a screen point, sent and carried out before it resolves. */
export async function clickAt(point) {
  const mouse = openInputStream();
  try {
    mouse.click(point);
  } finally {
    await mouse.close();
  }
}

/** A bib as its label carries it: six digits, padded with zeros. */
export const bibLabel = (bib) => String(bib).padStart(6, '0');

/** Bibs scanned as six-digit labels (keys 2 ms apart), `gapMs` between scans; resolves once all are sent. */
export async function scanBibs(bibs, gapMs = 200) {
  const keyboard = openInputStream();
  try {
    for (const bib of bibs) {
      keyboard.scan(bibLabel(bib));
      keyboard.pause(gapMs);
    }
  } finally {
    await keyboard.close();
  }
}

/** The screen position of the window's top-left corner. */
export function windowOrigin(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (label) => Number(info.match(new RegExp(`Absolute upper-left ${label}:\\s+(-?\\d+)`))[1]);
  return { x: read('X'), y: read('Y') };
}

/**
 * The screen point at the middle of the first element that `selector` finds (optionally the one
 * whose text is `text`), once it is drawn; the web view fills the window.
 */
export async function pointOf(driver, origin, selector, text = null) {
  // WebDriver answers undefined as null.
  const rect = await eventually(
    async () =>
      (await driver.executeScript(
        `const [selector, text] = arguments;
         const el = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.trim() === text);
         if (!el) return undefined;
         const r = el.getBoundingClientRect();
         return r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : undefined;`,
        selector,
        text,
      )) ?? undefined,
    { what: `${selector}${text ? ` "${text}"` : ''} on screen` },
  );
  return { x: origin.x + rect.x, y: origin.y + rect.y };
}
