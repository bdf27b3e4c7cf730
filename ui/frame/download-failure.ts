import { toastError } from './toasts';

declare global {
  interface Window {
    __VEXO_DOWNLOAD_FAILED__?: (fileName: string, reason: string) => void;
  }
}

/** A download the window could not save: the user would otherwise find no file and no word. */
export function showDownloadFailure(fileName: string, reason: string): void {
  toastError(`Could not save ${fileName}: ${reason}`);
}
