import type { TextExport } from '../../documents/results-txt';

// The web view takes its copy when the download starts; the address is kept a while for slow starts.
const URL_LIFETIME_MS = 60_000;

/** Hands a generated text to the web view as a download under its file name (UTF-8, no BOM). */
export function offerDownload({ fileName, text, type }: TextExport): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), URL_LIFETIME_MS);
}
