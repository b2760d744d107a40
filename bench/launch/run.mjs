// exec -> request handed over to the capture window (ShowTime of the result
// file), median of 20 runs on a 1920x1080 Xvfb screen.
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitLog, withTimeout, readJson, rmSync,
} from '../../tests/e2e/lib.mjs';

const runs = Number(process.env.RUNS ?? 20);
const x = await startX({ width: 1920, height: 1080 });
const dir = tempDir();
try {
  const [a, b] = await sampleWindows(x, [
    { x: 0, y: 0, w: 100, h: 100, color: '#808080', title: 'a' },
    { x: 200, y: 0, w: 100, h: 100, color: '#808080', title: 'b' },
  ]);
  const samples = [];
  for (let i = 0; i < runs; i++) {
    xdotool(x, 'windowfocus', '--sync', a);
    const result = join(dir, `r${i}.json`);
    const t0 = Date.now();
    const run = runCapture(x, [launchArg({ result })]);
    await waitLog(run, 'local capture enter.');
    await new Promise((r) => setTimeout(r, 150));
    xdotool(x, 'windowfocus', '--sync', b);
    await withTimeout(run.done, 10000, 'exit');
    samples.push(readJson(result).ShowTime - t0);
  }
  samples.sort((p, q) => p - q);
  const median = samples[Math.floor(samples.length / 2)];
  console.log(`exec -> request handed over: median ${median} ms over ${runs} runs (min ${samples[0]}, max ${samples.at(-1)})`);
} finally {
  await stopX(x);
  rmSync(dir, { recursive: true, force: true });
}
