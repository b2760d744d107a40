#!/usr/bin/env node
// The interactive start: exec until the capture window has painted the
// dimmed screen (a pixel of the screen changes), at 1920x1080 and
// 3840x2160, each run in turn with scrot's whole run (scrot -o -q 100) on
// the same private Xvfb screen, the ratio taken pair by pair. With --vs, a
// second build's start takes its turn too (A B scrot A B scrot ...), and
// the ratio of the two builds is taken pair by pair as well.
//
//   node bench/start/run.mjs [--vs OTHER/build/bin] [--runs 20] [--sizes 1920x1080,3840x2160] [--no-install]
//
// Goals: <= 1.0 x scrot at 1920x1080, <= 0.6 x scrot at 3840x2160.
import { execFileSync, spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { ROOT, commandLine, builds, median, fmt, pairwise, spread, machineLine, sleep, onPlasmaScreens } from '../sides.mjs';

const cl = commandLine();
const RUNS = Number(cl.opt('--runs', 20));
const SIZES = cl.opt('--sizes', '1920x1080,3840x2160').split(',').map((s) => s.split('x').map(Number));
const GOALS = { '1920x1080': 1.0, '3840x2160': 0.6 };
const sides = builds(cl);
const { waitFor, sampleWindows } = await import('../../tests/e2e/lib.mjs');
const WATCH = join(sides[0].bin, 'zc_bench_watch');
if (!cl.has('--no-install'))
  execFileSync(join(ROOT, 'scripts/install-deps'), ['--bench-peers'], { stdio: 'inherit' });

async function painted(x, capture, w, h) {
  const [ms, pid] = execFileSync(WATCH, ['paint', String(w >> 1), String(h >> 1), '--', capture, 'startfromlocal,,,,0,0,0,0,0,0'],
    { env: x.env, encoding: 'utf8' }).trim().split(' ');
  if (ms === 'timeout') throw new Error(`${capture} never painted`);
  await sleep(100);
  spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
  await waitFor(() => { try { process.kill(Number(pid), 0); return false; } catch { return true; } }, 10000, 'exit');
  return Number(ms);
}

function scrot(x, dir) {
  const file = join(dir, 'scrot.jpg');
  const t0 = performance.now();
  const r = spawnSync('scrot', ['-o', '-q', '100', file], { env: x.env, stdio: 'ignore' });
  const ms = performance.now() - t0;
  if (r.status !== 0 || statSync(file).size === 0) throw new Error('scrot failed');
  return ms;
}

console.log(machineLine());
await onPlasmaScreens(SIZES, async (x, w, h, dir) => {
  // The pointer over a small window: it is proposed, and the rest of
  // the screen, the watched pixel included, is painted dimmed.
  await sampleWindows(x, [{ x: 0, y: 0, w: 200, h: 200, color: '#808080', title: 'proposed' }]);
  spawnSync('xdotool', ['mousemove', '100', '100'], { env: x.env });
  const times = sides.map(() => []), scrots = [];
  for (let i = 0; i < RUNS + 1; i++) {
    const round = [];
    for (const s of sides) round.push(await painted(x, join(s.bin, 'ZaveloCapture'), w, h));
    const base = scrot(x, dir);
    if (i === 0) continue; // warm-up
    round.forEach((v, k) => times[k].push(v));
    scrots.push(base);
  }
  const size = `${w}x${h}`;
  console.log(`\n${size}, exec → capture window painted, ${RUNS} rounds (goal <= ${GOALS[size] ?? '-'} x scrot)`);
  console.log(`  scrot -o -q 100, whole run: median ${fmt(median(scrots), 1)} ms`);
  sides.forEach((s, k) => {
    const r = pairwise(times[k], scrots);
    console.log(`  ${s.name}: median ${fmt(median(times[k]), 1)} ms; / scrot pair by pair ${spread(r)}`
      + `${median(r) <= (GOALS[size] ?? Infinity) ? '' : ' OVER'}`);
  });
  if (sides.length === 2) console.log(`  this / vs, pair by pair: ${spread(pairwise(times[0], times[1]))}`);
});
