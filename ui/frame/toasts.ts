import { writable, type Readable } from 'svelte/store';

export type ToastType = 'success' | 'error' | 'warn';

export type Toast = {
  id: number;
  message: string;
  type: ToastType;
};

const list = writable<Toast[]>([]);
let lastId = 0;

/** The notifications on screen, oldest first. */
export const toasts: Readable<Toast[]> = { subscribe: list.subscribe };

/** Screens use the three below, which fix each kind's lifetime. */
export function showToast(message: string, type: ToastType = 'success', lifetime = 3000): void {
  const id = ++lastId;
  list.update((all) => [...all, { id, message, type }]);
  setTimeout(() => list.update((all) => all.filter((toast) => toast.id !== id)), lifetime);
}

export function toastSuccess(message: string): void {
  showToast(message, 'success', 3000);
}

export function toastError(message: string): void {
  showToast(message, 'error', 4000);
}

export function toastWarn(message: string): void {
  showToast(message, 'warn', 3000);
}
