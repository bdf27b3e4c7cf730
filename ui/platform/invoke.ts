// The interface's one door to the native side. The shell's page script defines
// window.__VEXO_INVOKE__ before any of our code runs, in both front-ends.

type NativeInvoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

declare global {
  interface Window {
    __VEXO_INVOKE__?: NativeInvoke;
  }
}

/**
 * The text of any failure, for a message the user reads: its message, else its text form, else
 * "Unknown error". Read by shape, so that an error made in another frame counts too.
 */
export function errorText(error: unknown): string {
  const message = (error as { message?: unknown } | null | undefined)?.message;
  if (typeof message === 'string' && message) return message;
  if (error !== null && error !== undefined) {
    const text = String(error);
    if (text) return text;
  }
  return 'Unknown error';
}

/**
 * Calls a native command or a bridge operation ("plugin:<bridge>|<op>") by name.
 * Rejects with an Error whose message is the native side's text.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const native = window.__VEXO_INVOKE__;
  if (!native) throw new Error('The native bridge is not available');
  try {
    return (await native(cmd, args)) as T;
  } catch (error) {
    throw error instanceof Error ? error : new Error(errorText(error));
  }
}
