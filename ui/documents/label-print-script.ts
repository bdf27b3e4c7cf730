// Give the print dialog time to see the finished page before it snapshots it.
const PRINT_DELAY_MS = 600;

/** The label document's own script: once loaded, the document prints itself. */
export function labelPrintScript(): string {
  return `<script>window.addEventListener('load', function () { setTimeout(function () { window.print(); }, ${PRINT_DELAY_MS}); });</script>`;
}
