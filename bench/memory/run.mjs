#!/usr/bin/env node
// Peak resident memory of an interactive capture, in frames of that
// screen's size (W x H x 4 bytes): a region of most of the screen chosen,
// 100 shapes drawn in it with real input (rectangles, ellipses, arrows,
// brush, highlighter and mosaic strokes), then the finish. VmHWM is read
// once the shapes are drawn and then until the process has gone (the
// finish's render and encoding included). At 1920x1080, 3840x2160 and
// 7680x4320, each build in turn (A B A B) with --vs.
//
//   node bench/memory/run.mjs [--vs OTHER/build/bin] [--runs 2] [--sizes 1920x1080,3840x2160,7680x4320] [--shapes 100]
//
// Goal: <= 4 frames at 7680x4320, and no worse than today at the others.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { commandLine, builds, median, fmt, pairwise, spread, machineLine, sleep } from '../sides.mjs';

const cl = commandLine();
const RUNS = Number(cl.opt('--runs', 2));
const SHAPES = Number(cl.opt('--shapes', 100));
const SIZES = cl.opt('--sizes', '1920x1080,3840x2160,7680x4320').split(',').map((s) => s.split('x').map(Number));
const sides = builds(cl);
const { startX, stopX, sampleWindows, xdotool, tempDir, rmSync, waitFor } = await import('../../tests/e2e/lib.mjs');
const { Annotation } = await import('../../tests/e2e/annotation.mjs');

const TOOLS = ['rectangle', 'circle', 'arrow', 'brush', 'glitter', 'mosaic'];

// Peak resident memory so far, MiB; null once the process has gone.
function peakMiB(pid) {
  try {
    return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
  } catch { return null; }
}

async function session(x, dir, bin, w, h) {
  const a = new Annotation(x, dir, { width: w, height: h, program: join(bin, 'ZaveloCapture') });
  await a.start();
  await a.chooseRegion([Math.round(w * 0.05), Math.round(h * 0.05)], [Math.round(w * 0.9), Math.round(h * 0.85)]);
  const [x0, y0] = [Math.round(w * 0.08), Math.round(h * 0.1)];
  const span = [Math.round(w * 0.7), Math.round(h * 0.6)];
  const perTool = Math.ceil(SHAPES / TOOLS.length);
  let drawn = 0;
  for (const tool of TOOLS) {
    await a.pickTool(tool);
    for (let i = 0; i < perTool && drawn < SHAPES; i++, drawn++) {
      const px = x0 + ((drawn * 397) % span[0]), py = y0 + ((drawn * 263) % span[1]);
      const freehand = TOOLS.indexOf(tool) >= 3;
      const moves = [];
      for (let k = 1; k <= (freehand ? 12 : 3); k++)
        moves.push('mousemove', px + k * 12, py + (freehand ? Math.round(20 * Math.sin(k)) : k * 8));
      xdotool(x, 'mousemove', px, py, 'mousedown', 1, ...moves, 'mouseup', 1);
      await sleep(30);
    }
  }
  await sleep(300);
  const pid = a.run.proc.pid;
  const drawnPeak = peakMiB(pid);
  let last = drawnPeak;
  xdotool(x, 'key', 'Return'); // finish
  await waitFor(() => { const p = peakMiB(pid); if (p != null) last = p; return p == null; }, 30000, 'the finish');
  const { code } = await a.ended();
  if (code !== 1) throw new Error(`the capture ended with ${code}`);
  return { drawn: drawnPeak, finished: Math.max(drawnPeak, last) };
}

console.log(machineLine());
for (const [w, h] of SIZES) {
  const frameMiB = (w * h * 4) / (1 << 20);
  const dir = tempDir();
  const x = await startX({ width: w, height: h });
  try {
    // A screen of one colour under the capture, a window over all of it.
    await sampleWindows(x, [{ x: 0, y: 0, w, h, color: '#6080a0', title: 'screen' }]);
    const m = sides.map(() => ({ drawn: [], finished: [] }));
    for (let i = 0; i < RUNS; i++)
      for (const [k, s] of sides.entries()) {
        const r = await session(x, dir, s.bin, w, h);
        m[k].drawn.push(r.drawn);
        m[k].finished.push(r.finished);
      }
    console.log(`\n${w}x${h}, ${SHAPES} shapes, ${RUNS} runs per build; a frame is ${fmt(frameMiB, 1)} MiB`);
    sides.forEach((s, k) => {
      const d = median(m[k].drawn), f = median(m[k].finished);
      console.log(`  ${s.name}: peak once drawn ${fmt(d, 1)} MiB (${fmt(d / frameMiB)} frames), `
        + `through the finish ${fmt(f, 1)} MiB (${fmt(f / frameMiB)} frames)`);
    });
    if (sides.length === 2)
      console.log(`  this / vs, through the finish, pair by pair: ${spread(pairwise(m[0].finished, m[1].finished))}`);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}
