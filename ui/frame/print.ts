import { errorText } from '../platform/invoke';
import { toastError } from './toasts';

export type PrintOptions = {
  /** The document prints itself once it is ready (its own script calls print). */
  selfPrinting?: boolean;
  /** Show a failed print call as a notification. */
  reportFailure?: boolean;
};

// Long enough for any print dialog to have taken its copy of the document.
const FRAME_LIFETIME_MS = 60_000;

/** Prints a complete HTML document through an invisible frame; returns at once. */
export function printHtmlDocument(html: string, { selfPrinting = false, reportFailure = true }: PrintOptions = {}): void {
  const url = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
  const frame = document.createElement('iframe');
  frame.setAttribute('style', 'position:fixed;width:0;height:0;border:none;opacity:0;pointer-events:none;');
  frame.src = url;

  if (!selfPrinting) {
    frame.addEventListener('load', () => {
      try {
        const view = frame.contentWindow;
        if (!view) throw new Error('The print frame has no window');
        view.focus();
        view.print();
      } catch (error) {
        if (reportFailure) toastError(`Print failed: ${errorText(error)}`);
      }
    });
  }

  setTimeout(() => {
    frame.remove();
    URL.revokeObjectURL(url);
  }, FRAME_LIFETIME_MS);

  document.body.appendChild(frame);
}
