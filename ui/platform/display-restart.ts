declare global {
  interface Window {
    __VEXO_DISPLAY_RESTARTED__?: boolean;
  }
}

export const DISPLAY_RESTARTED_TEXT = 'The display stopped unexpectedly and was restarted. Check the last entries.';

/** True on the one load of the page that follows a crash of the window's web engine. */
export function displayWasRestarted(): boolean {
  return window.__VEXO_DISPLAY_RESTARTED__ === true;
}
