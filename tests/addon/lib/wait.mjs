// Bounded waiting: every wait in these tests ends, with a clear failure when
// the awaited thing never happened.
import { setTimeout as sleep } from 'node:timers/promises';

export { sleep };

export async function waitFor(what, predicate, { timeoutMs = 10000, intervalMs = 20 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await sleep(intervalMs);
  }
}
