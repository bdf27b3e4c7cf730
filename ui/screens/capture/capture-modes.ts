export type CaptureMode = 'order' | 'times';

/** What the scan field reads: bibs in finishing order, or time barcodes. */
export const CAPTURE_MODES: readonly { mode: CaptureMode; label: string; placeholder: string }[] = [
  { mode: 'order', label: '🏁 Finish Order', placeholder: '🔍 Scan or type bib number…' },
  { mode: 'times', label: '⏱ Scan Times', placeholder: '⏱ Scan time barcode…' },
];
