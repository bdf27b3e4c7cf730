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

/**
 * Prints a complete HTML document through an invisible frame; returns at once. The promise
 * settles once the print has been handed to the web view (the frame's print call has returned or
 * failed), or when the frame is removed without having printed. The frame and its document are
 * released as soon as the web view says it has printed, and after a minute at the latest.
 */
export function printHtmlDocument(html: string, { selfPrinting = false, reportFailure = true }: PrintOptions = {}): Promise<void> {
  const url = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
  const frame = document.createElement('iframe');
  frame.setAttribute('style', 'position:fixed;width:0;height:0;border:none;opacity:0;pointer-events:none;');
  frame.src = url;

  let handedOver: () => void = () => {};
  const prepared = new Promise<void>((resolve) => (handedOver = resolve));
  const release = (): void => {
    clearTimeout(timer);
    frame.remove();
    URL.revokeObjectURL(url);
    handedOver();
  };
  const timer = setTimeout(release, FRAME_LIFETIME_MS);

  frame.addEventListener('load', () => {
    const view = frame.contentWindow;
    view?.addEventListener('afterprint', release);
    if (selfPrinting) {
      // The document calls print itself: that call is the hand-over.
      if (view) {
        const print = view.print.bind(view);
        view.print = () => {
          try {
            print();
          } finally {
            handedOver();
          }
        };
      }
      return;
    }
    try {
      if (!view) throw new Error('The print frame has no window');
      view.focus();
      view.print();
    } catch (error) {
      if (reportFailure) toastError(`Print failed: ${errorText(error)}`);
    } finally {
      handedOver();
    }
  });

  document.body.appendChild(frame);
  return prepared;
}
