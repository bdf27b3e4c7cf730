// The interface's one door to the native side. The shell's page script defines
// window.__VEXO_INVOKE__ before any of our code runs, in both front-ends.
import type { AnswerOf, ArgsOf, NativeName } from './native-contract';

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

// Calls that take no arguments may leave them out.
type ArgsParameter<N extends NativeName> = Record<string, never> extends ArgsOf<N> ? [args?: ArgsOf<N>] : [args: ArgsOf<N>];

/**
 * Calls a native command or a bridge operation ("plugin:<bridge>|<op>") of the native contract.
 * Rejects with an Error whose message is the native side's text.
 */
export async function invoke<N extends NativeName>(cmd: N, ...[args]: ArgsParameter<N>): Promise<AnswerOf<N>> {
  const native = window.__VEXO_INVOKE__;
  if (!native) throw new Error('The native bridge is not available');
  try {
    return (await native(cmd, args ?? {})) as AnswerOf<N>;
  } catch (error) {
    throw error instanceof Error ? error : new Error(errorText(error));
  }
}
