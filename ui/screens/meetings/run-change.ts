import { ChangedElsewhereError } from '../../database';
import { toastError, toastSuccess } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';

/** One change to the meeting list: on success notify and reload; on failure show the error. */
export async function runChange(action: () => Promise<unknown>, success: string, reload: () => Promise<void>): Promise<void> {
  try {
    await action();
  } catch (error) {
    toastError(errorText(error));
    // The list then shows what the other station saved, and the form opens on it again.
    if (error instanceof ChangedElsewhereError) await reload();
    return;
  }
  toastSuccess(success);
  await reload();
}
