import jsBarcodeSource from 'jsbarcode/dist/barcodes/JsBarcode.code128.min.js?raw';

// Give the print dialog time to see the drawn barcodes before it snapshots the page.
const PRINT_DELAY_MS = 600;

/**
 * The label document's own script: the CODE128 renderer inlined (the document fetches nothing),
 * then, once loaded, every `svg[data-bib]` drawn as bars only and the document printed.
 */
export function labelBarcodeScript(): string {
  const draw = `
window.addEventListener('load', function () {
  document.querySelectorAll('svg.barcode-svg[data-bib]').forEach(function (svg) {
    try {
      JsBarcode(svg, svg.getAttribute('data-bib'), {
        format: 'CODE128', width: 2, height: 80, margin: 0, displayValue: false, background: ''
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
