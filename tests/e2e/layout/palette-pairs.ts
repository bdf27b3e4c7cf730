/**
 * The pairs of text and background colours, in axe's notation, that the theme's palette and the
 * screens' prescribed looks give and whose contrast is below what axe asks. Text in one of them
 * is drawn as prescribed; text in any other pair must reach axe's contrast.
 */
export const PALETTE_PAIRS: readonly (readonly [text: string, background: string, drawnBy: string])[] = [
  ['#6a8c6a', '#162416', 'labels and muted text (--text3) on cards, the sidebar and dialogs (--surface)'],
  ['#6a8c6a', '#1e321e', 'table headers and notes (--text3) on --surface2'],
  ['#4a644a', '#162416', 'the version line and drag handles (--muted) on --surface'],
  ['#6aad6a', '#263e26', 'the highlighted navigation entry: --fern on --surface3'],
  ['#ffffff', '#4e8c4e', 'primary buttons: white on --moss'],
  ['#ffffff', '#e05555', 'danger buttons: white on --danger'],
  ['#6a8c6a', '#212813', 'capture: "— unassigned —" muted in a row tinted #5f3c0026'],
  ['#5c7b5c', '#152315', 'archived meeting cards at 85 % opacity: their muted lines'],
  ['#dbdddb', '#447b44', 'archived meeting cards at 85 % opacity: their primary button'],
];

export function isPalettePair(fg: string | undefined, bg: string | undefined): boolean {
  return PALETTE_PAIRS.some(([text, background]) => text === fg && background === bg);
}
