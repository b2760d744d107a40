#!/usr/bin/env node
// Runs bench_frames (the frame after a drag step, and the whole repaints,
// each in F, one memcpy of that screen's frame timed just before it) at
// 3840x2160 and 7680x4320, and with --vs a second build's bench_frames in
// turn with this one's, process by process (A B A B), with the ratio of the
// two taken pair by pair.
//
//   node bench/frames/run.mjs [--vs OTHER/build/bin] [--runs 3] [--sizes 3840x2160,7680x4320] [--steps 30]
//
// A build that has no bench_frames (one made before it existed) gets one:
// this checkout's benchmark built against the other checkout's editor
// (bench/against), in build/against/.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { ROOT, commandLine, builds, median, fmt, pairwise, spread, machineLine } from '../sides.mjs';

const cl = commandLine();
const RUNS = Number(cl.opt('--runs', 3));
const STEPS = cl.opt('--steps', '30');
const SIZES = cl.opt('--sizes', '3840x2160,7680x4320').split(',');
const GOALS = { drag: 0.5, repaint: 2 };

function benchOf(bin) {
  const own = join(bin, 'bench_frames');
  if (existsSync(own)) return own;
  const tree = resolve(bin, '../..');
  if (!existsSync(join(tree, 'ScreenCapture/CMakeLists.txt'))) throw new Error(`no bench_frames in ${bin}, and no checkout above it`);
  const out = join(ROOT, 'build/against', basename(tree));
  console.log(`building bench_frames against ${tree} in ${out}`);
  if (!existsSync(join(out, 'build.ninja')))
    execFileSync('cmake', ['-S', join(ROOT, 'bench/against'), '-B', out, '-G', 'Ninja', `-DZC_TREE=${tree}`], { stdio: 'ignore' });
  // Every run: this checkout's benchmark source may have changed since.
  execFileSync('cmake', ['--build', out, '-j6', '--target', 'bench_frames'], { stdio: 'ignore' });
  return join(out, 'bin/bench_frames');
}

function runOnce(bench, size) {
  const out = execFileSync(bench, ['--size', size, '--steps', STEPS],
    { encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 20 });
  const rows = {};
  for (const line of out.trim().split('\n')) {
    const [name, ratio, min, max, ms, f, share] = line.split(' ');
    rows[name] = { ratio: Number(ratio), min: Number(min), max: Number(max), ms: Number(ms), f: Number(f), share: Number(share) };
  }
  return rows;
}

const sides = builds(cl).map((b) => ({ ...b, bench: benchOf(b.bin) }));
console.log(machineLine());
for (const size of SIZES) {
  const runs = sides.map(() => []);
  for (let i = 0; i < RUNS; i++)
    sides.forEach((s, k) => runs[k].push(runOnce(s.bench, size)));
  console.log(`\n${size}, ${RUNS} processes per build in turn, each figure the median over steps in F `
    + '(the range of the per-step ratios), the share of the screen repainted');
  const names = Object.keys(runs[0][0]);
  for (const name of names) {
    const goal = name.startsWith('drag') ? GOALS.drag : GOALS.repaint;
    const cells = sides.map((s, k) => {
      const r = runs[k].map((x) => x[name]);
      const ratio = median(r.map((x) => x.ratio));
      return `${s.name}: ${fmt(ratio)} F (${fmt(Math.min(...r.map((x) => x.min)))}..${fmt(Math.max(...r.map((x) => x.max)))}), `
        + `${fmt(median(r.map((x) => x.ms)))} ms, F ${fmt(median(r.map((x) => x.f)))} ms, `
        + `painted ${fmt(median(r.map((x) => x.share)))}${ratio <= goal ? '' : ' OVER'}`;
    });
    let line = `  ${name} (goal <= ${goal} F): ${cells.join('; ')}`;
    if (sides.length === 2) {
      const ab = pairwise(runs[0].map((x) => x[name].ratio), runs[1].map((x) => x[name].ratio));
      line += `; this/vs pair by pair ${spread(ab)}`;
    }
    console.log(line);
  }
}
console.log(`\n(bench: ${sides.map((s) => s.bench).join(' vs ')})`);
