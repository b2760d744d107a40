#!/usr/bin/env node
// Pasting the image/png flavour after a finish, against the image/jpeg
// read: an automatic whole-screen capture (AutoCaptureFlag 2) finishes onto
// the clipboard of a private Xvfb screen showing a plasma picture, and
// zc_bench_paste pastes as another application would, timing each paste
// from its request to the last byte:
//   - the first PNG paste, at once when the capture has exited, then the
//     JPEG read and the PNG pasted again;
//   - the first PNG paste of another capture, half a second after its
//     exit (a user's quickest paste), then the JPEG read.
// Each PNG paste is taken as a ratio to the JPEG read of the same capture.
// With --vs, a second build's capture takes its turn in each round
// (A B A B), and the two builds' first pastes are compared pair by pair.
//
//   node bench/paste/run.mjs [--vs OTHER/build/bin] [--runs 10] [--sizes 1920x1080,3840x2160] [--no-install]
//
// Goal: a PNG paste after a finish <= 2 x the JPEG read.
import { execFileSync, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { ROOT, commandLine, builds, median, fmt, pairwise, spread, machineLine, sleep, onPlasmaScreens } from '../sides.mjs';

const cl = commandLine();
const RUNS = Number(cl.opt('--runs', 10));
const SIZES = cl.opt('--sizes', '1920x1080,3840x2160').split(',').map((s) => s.split('x').map(Number));
const sides = builds(cl);
const PASTE = join(sides[0].bin, 'zc_bench_paste');
if (!cl.has('--no-install'))
  execFileSync(join(ROOT, 'scripts/install-deps'), ['--bench-peers'], { stdio: 'inherit' });

function finish(x, bin, dir) {
  const result = join(dir, 'r.json');
  const r = spawnSync(join(bin, 'ZaveloCapture'), [`startfromlocal,,${result},,0,2,0,0,0,0`], { env: x.env, stdio: 'ignore' });
  if (r.status !== 1) throw new Error(`the capture of ${bin} ended with ${r.status}`);
}

// The pastes in order: [{ target, ms, bytes }].
function paste(x, targets) {
  return execFileSync(PASTE, targets, { env: x.env, encoding: 'utf8' }).trim().split('\n').map((l) => {
    const [target, ms, bytes] = l.split(' ');
    if (Number(bytes) === 0) throw new Error(`${target}: nothing pasted`);
    return { target, ms: Number(ms), bytes: Number(bytes) };
  });
}

console.log(machineLine());
await onPlasmaScreens(SIZES, async (x, w, h, dir) => {
  const m = sides.map(() => ({ first: [], jpeg: [], again: [], late: [], lateJpeg: [], pngBytes: 0, jpegBytes: 0 }));
  for (let i = 0; i < RUNS + 1; i++) {
    for (const [k, s] of sides.entries()) {
      finish(x, s.bin, dir);
      const [first, jpeg, again] = paste(x, ['image/png', 'image/jpeg', 'image/png']);
      finish(x, s.bin, dir);
      await sleep(500);
      const [late, lateJpeg] = paste(x, ['image/png', 'image/jpeg']);
      if (i === 0) continue; // warm-up
      Object.entries({ first, jpeg, again, late, lateJpeg }).forEach(([key, v]) => m[k][key].push(v.ms));
      m[k].pngBytes = first.bytes;
      m[k].jpegBytes = jpeg.bytes;
    }
  }
  console.log(`\n${w}x${h}, ${RUNS} rounds, ms and the ratio to the JPEG read of the same capture, pair by pair (goal <= 2)`);
  sides.forEach((s, k) => {
    const v = m[k];
    console.log(`  ${s.name}: JPEG ${fmt(v.jpegBytes / 1e6)} MB, PNG ${fmt(v.pngBytes / 1e6)} MB; JPEG read ${fmt(median(v.jpeg), 1)} ms`);
    console.log(`    first PNG paste at once: ${fmt(median(v.first), 1)} ms, / JPEG ${spread(pairwise(v.first, v.jpeg))}`);
    console.log(`    first PNG paste 0.5 s after the exit: ${fmt(median(v.late), 1)} ms, / JPEG ${spread(pairwise(v.late, v.lateJpeg))}`);
    console.log(`    PNG pasted again: ${fmt(median(v.again), 1)} ms, / JPEG ${spread(pairwise(v.again, v.jpeg))}`);
  });
  if (sides.length === 2) {
    console.log(`  this / vs, first PNG paste at once, pair by pair: ${spread(pairwise(m[0].first, m[1].first))}`);
    console.log(`  this / vs, JPEG read, pair by pair: ${spread(pairwise(m[0].jpeg, m[1].jpeg))}`);
  }
});
