/** A question of the screen's own confirmation box, answered yes or no. */
export type OpenQuestion = { text: string; answer: (yes: boolean) => void };

/**
 * The screen's confirmation box, in the page, so that the screen keeps seeing the scanner's keys
 * while it is open: the scans made meanwhile wait in sight and are recorded once it is answered.
 */
export class ScreenQuestion {
  open = $state<OpenQuestion | null>(null);
  /** The scans waiting for the box to be answered, in arrival order. */
  held = $state<string[]>([]);

  /** Opens the box; a second question while one is open is answered no. */
  ask(text: string): Promise<boolean> {
    if (this.open !== null) return Promise.resolve(false);
    return new Promise((resolve) => {
      this.open = {
        text,
        answer: (yes) => {
          this.open = null;
          resolve(yes);
        },
      };
    });
  }

  /** Shows an entry as waiting while the box is open; answers the call for when its turn comes. */
  hold(entry: string): (() => void) | undefined {
    if (this.open === null) return undefined;
    this.held = [...this.held, entry];
    return () => {
      this.held = this.held.slice(1);
    };
  }
}
