/**
 * Runs the screen's data actions one at a time, in the order they were started, so an action
 * always sees what the one before it did. A failing action does not hold up the ones behind it.
 */
export class ActionQueue {
  #tail: Promise<unknown> = Promise.resolve();

  run<T>(action: () => Promise<T>): Promise<T> {
    const result = this.#tail.then(action);
    this.#tail = result.catch(() => undefined);
    return result;
  }
}
