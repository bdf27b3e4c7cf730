import { CODE128 } from 'jsbarcode/bin/barcodes/CODE128/index.js';
import { escapeHtml } from './escape-html';

const MODULE_WIDTH = 2;
const BAR_HEIGHT = 80;
// A handheld scanner needs ten modules of white beside the bars. The drawing carries it, so a
// narrow label scales the bars down rather than losing it.
const QUIET_ZONE = 10 * MODULE_WIDTH;

/** The renderer's modules for a text: "1" a bar, "0" a space; null when CODE128 cannot carry it. */
function code128Modules(text: string): string | null {
  const symbol = new CODE128(text, {});
  return symbol.valid() ? symbol.encode().data : null;
}

/**
 * A bib text's CODE128 symbol as one vector drawing of bars only, its quiet zone inside, scaled
 * evenly to fit its area; an empty drawing when the text cannot be drawn. One path for all the
 * bars keeps a sheet of thousands of labels to one element a barcode.
 */
export function barcodeSvg(text: string): string {
  const modules = code128Modules(text);
  const bib = escapeHtml(text);
  if (modules === null) return `<svg class="barcode-svg" data-bib="${bib}"></svg>`;
  let path = '';
  for (let start = 0; start < modules.length;) {
    let end = start;
    while (modules[end] === modules[start]) end += 1;
    if (modules[start] === '1') {
      const width = (end - start) * MODULE_WIDTH;
      path += `M${QUIET_ZONE + start * MODULE_WIDTH} 0h${width}v${BAR_HEIGHT}h-${width}z`;
    }
    start = end;
  }
  const width = modules.length * MODULE_WIDTH + 2 * QUIET_ZONE;
  return `<svg class="barcode-svg" data-bib="${bib}" viewBox="0 0 ${width} ${BAR_HEIGHT}" preserveAspectRatio="xMidYMid meet"><path d="${path}"/></svg>`;
}
