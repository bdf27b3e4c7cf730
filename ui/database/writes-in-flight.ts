import { reportPendingWork } from '../platform/pending-work';

let inFlight = 0;

reportPendingWork(() => (inFlight > 0 ? 'A change is being saved' : null));

/** Counts the write as pending until its answer is in, so the window does not close beneath it. */
export async function whileSaving<T>(write: Promise<T>): Promise<T> {
  inFlight += 1;
  try {
    return await write;
  } finally {
    inFlight -= 1;
  }
}
