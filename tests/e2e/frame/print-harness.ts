// Bundled on its own by the print test and run inside a real page of the program.
import { get } from 'svelte/store';
import { printHtmlDocument } from '../../../ui/frame/print';
import { toasts } from '../../../ui/frame/toasts';

export { printHtmlDocument };

export function notifications(): string[] {
  return get(toasts).map((toast) => `${toast.type}: ${toast.message}`);
}
