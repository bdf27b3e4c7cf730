import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Each test gets a fresh module: the id counter lives as long as the window.
async function freshToasts() {
  vi.resetModules();
  return import('./toasts');
}

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('numbers notifications from 1 and never reuses an id', async () => {
    const { toasts, toastSuccess, toastError } = await freshToasts();
    toastSuccess('one');
    vi.advanceTimersByTime(3000);
    toastError('two');
    toastSuccess('three');
    expect(get(toasts).map((t) => [t.id, t.message, t.type])).toEqual([
      [2, 'two', 'error'],
      [3, 'three', 'success'],
    ]);
  });

  it('keeps them oldest first and removes each by its own lifetime', async () => {
    const { toasts, toastError, toastSuccess, toastWarn } = await freshToasts();
    const messages = () => get(toasts).map((t) => t.message);
    toastError('error at 0');
    vi.advanceTimersByTime(500);
    toastSuccess('success at 0.5');
    toastWarn('warn at 0.5');
    expect(messages()).toEqual(['error at 0', 'success at 0.5', 'warn at 0.5']);

    vi.advanceTimersByTime(2999); // 3.499 s
    expect(messages()).toHaveLength(3);
    vi.advanceTimersByTime(1); // 3.5 s
    expect(messages()).toEqual(['error at 0']);
    vi.advanceTimersByTime(499); // 3.999 s
    expect(messages()).toEqual(['error at 0']);
    vi.advanceTimersByTime(1); // 4 s
    expect(messages()).toEqual([]);
  });

  it('removes by id, whatever else came and went meanwhile', async () => {
    const { toasts, showToast } = await freshToasts();
    showToast('long', 'warn', 10_000);
    showToast('short', 'error', 1000);
    showToast('default');
    vi.advanceTimersByTime(1000);
    expect(get(toasts)).toEqual([
      { id: 1, message: 'long', type: 'warn' },
      { id: 3, message: 'default', type: 'success' },
    ]);
    vi.advanceTimersByTime(2000);
    expect(get(toasts).map((t) => t.id)).toEqual([1]);
  });
});
