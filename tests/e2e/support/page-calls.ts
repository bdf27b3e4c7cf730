/**
 * The page's calls to the program, as they pass on its call socket (one WebSocket per page load).
 * Both helpers act on sockets opened from then on, so set them up before the page is (re)loaded.
 *
 *   watchCalls(page, { sent: (call) => …, answered: (call, answer) => … });
 *   await routeCalls(page, async (call) => { if (call.cmd === 'discover_hosts') await held; });
 */
import type { Page } from '@playwright/test';

export type PageCall = { id: unknown; cmd: string; args: Record<string, any> };
export type CallAnswer = { ok: true; value: unknown } | { ok: false; error: string };

const CALL_SOCKET = /\/socket\?/;

/** Sees each call the page sends, and the program's answer to it. */
export function watchCalls(page: Page, seen: { sent?: (call: PageCall) => void; answered?: (call: PageCall, answer: CallAnswer) => void }): void {
  page.on('websocket', (socket) => {
    if (!CALL_SOCKET.test(socket.url())) return;
    const calls = new Map<unknown, PageCall>();
    socket.on('framesent', ({ payload }) => {
      const call = JSON.parse(String(payload)) as PageCall;
      calls.set(call.id, call);
      seen.sent?.(call);
    });
    socket.on('framereceived', ({ payload }) => {
      const { id, ...answer } = JSON.parse(String(payload));
      const call = calls.get(id);
      if (call) seen.answered?.(call, answer as CallAnswer);
    });
  });
}

/**
 * Hands each call to `intercept` before it goes on to the program, so a call can be held back
 * (await something in it). When `intercept` gives an answer, the page gets that one instead of the
 * program's, which is dropped (the call was still carried out).
 */
export async function routeCalls(page: Page, intercept: (call: PageCall) => Promise<CallAnswer | void> | CallAnswer | void): Promise<void> {
  await page.routeWebSocket(CALL_SOCKET, (route) => {
    const program = route.connectToServer();
    const replaced = new Map<unknown, CallAnswer>();
    route.onMessage(async (message) => {
      const call = JSON.parse(String(message)) as PageCall;
      const answer = await intercept(call);
      if (answer) replaced.set(call.id, answer);
      program.send(message);
    });
    program.onMessage((message) => {
      const { id } = JSON.parse(String(message));
      const answer = replaced.get(id);
      if (!answer) return route.send(message);
      replaced.delete(id);
      route.send(JSON.stringify({ id, ...answer }));
    });
  });
}
