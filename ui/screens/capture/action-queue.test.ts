import { describe, expect, it } from 'vitest';
import { ActionQueue } from './action-queue';

const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

describe('ActionQueue', () => {
  it('starts each action only after the one before it has ended, in the order started', async () => {
    const queue = new ActionQueue();
    const log: string[] = [];
    const slow = (name: string, ticks: number) => async () => {
      log.push(`start ${name}`);
      for (let i = 0; i < ticks; i++) await tick();
      log.push(`end ${name}`);
      return name;
    };
    const results = await Promise.all([queue.run(slow('a', 3)), queue.run(slow('b', 0)), queue.run(slow('c', 1))]);
    expect(results).toEqual(['a', 'b', 'c']);
    expect(log).toEqual(['start a', 'end a', 'start b', 'end b', 'start c', 'end c']);
  });

  it('hands a failure to its own caller and goes on with the next action', async () => {
    const queue = new ActionQueue();
    const failing = queue.run(async () => {
      await tick();
      throw new Error('disk full');
    });
    const next = queue.run(async () => 'stored');
    await expect(failing).rejects.toThrow('disk full');
    await expect(next).resolves.toBe('stored');
  });
});
