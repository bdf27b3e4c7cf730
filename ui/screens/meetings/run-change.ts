import { toastError, toastSuccess } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';

/** One change to the meeting list: on success notify and reload; on failure show the error alone. */
export async function runChange(action: () => Promise<unknown>, success: string, reload: () => Promise<void>): Promise<void> {
  try {
    await action();
  } catch (error) {
    toastError(errorText(error));
    return;
  }
  toastSuccess(success);
  await reload();
}
