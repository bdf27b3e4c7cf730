// Bundled on its own by the print test and run inside a real page of the program.
import { get } from 'svelte/store';
import { printHtmlDocument as print, type PrintOptions } from '../../../ui/frame/print';
import { toasts } from '../../../ui/frame/toasts';

/** As the screens call it: the page's evaluate must not wait for the print to be handed over. */
export function printHtmlDocument(html: string, options?: PrintOptions): void {
  void print(html, options);
}

export function notifications(): string[] {
  return get(toasts).map((toast) => `${toast.type}: ${toast.message}`);
}
