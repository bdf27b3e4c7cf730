import { writable, type Readable } from 'svelte/store';

const path = writable(window.location.pathname);

/** The path the interface shows; follows navigation and the browser's back and forward. */
export const currentPath: Readable<string> = { subscribe: path.subscribe };

window.addEventListener('popstate', () => path.set(window.location.pathname));

export function navigate(to: string): void {
  if (to !== window.location.pathname) window.history.pushState(null, '', to);
  path.set(to);
}
