/**
 * What the page is still doing that closing the window would cut short. The desktop window asks
 * `window.__VEXO_PENDING_WORK__()` before it closes and, when the list is not empty, lets the crew
 * choose to stay.
 */
type PendingSource = () => string | null;

declare global {
  interface Window {
    __VEXO_PENDING_WORK__?: () => string[];
  }
}

const sources = new Set<PendingSource>();

/** Adds a source that says, when asked, what it has pending (null for nothing); answers its removal. */
export function reportPendingWork(source: PendingSource): () => void {
  sources.add(source);
  return () => sources.delete(source);
}

export function pendingWork(): string[] {
  return [...sources].map((source) => source()).filter((text): text is string => text !== null);
}
