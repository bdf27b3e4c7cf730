import jsBarcodeSource from 'jsbarcode/dist/barcodes/JsBarcode.code128.min.js?raw';

// Give the print dialog time to see the drawn barcodes before it snapshots the page.
const PRINT_DELAY_MS = 600;
const MODULE_WIDTH = 2;
// A handheld scanner needs ten modules of white beside the bars. The drawing carries it, so a
// narrow label scales the bars down rather than losing it.
const QUIET_ZONE = 10 * MODULE_WIDTH;

/**
 * The label document's own script: the CODE128 renderer inlined (the document fetches nothing),
 * then, once loaded, every `svg[data-bib]` drawn as bars only within their quiet zone and the document printed.
 */
export function labelBarcodeScript(): string {
  const draw = `
window.addEventListener('load', function () {
  document.querySelectorAll('svg.barcode-svg[data-bib]').forEach(function (svg) {
    try {
      JsBarcode(svg, svg.getAttribute('data-bib'), {
        format: 'CODE128', width: ${MODULE_WIDTH}, height: 80, margin: 0, marginLeft: ${QUIET_ZONE}, marginRight: ${QUIET_ZONE},
        displayValue: false, background: ''
      });
      svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
    } catch (e) {
      while (svg.firstChild) svg.removeChild(svg.firstChild);
    }
  });
  setTimeout(function () { window.print(); }, ${PRINT_DELAY_MS});
});`;
  return `<script>${jsBarcodeSource}</script><script>${draw}</script>`;
}
