#!/usr/bin/env node
// The window list's cost in a whole capture: an automatic whole-screen
// capture (AutoCaptureFlag 2, exec to exit) on a 1920x1080 Xvfb holding 500
// windows, side by side with the same capture on one holding 10; and the
// interactive start, exec until the capture window has painted. The two
// screens take turns, A B A B, and the ratio is taken pair by pair, so that
// a drift of the machine's speed cancels out. Goal: median ratio of the
// automatic capture at most 1.2.
//
//   node bench/windows/run.mjs [--runs N] [--windows 500]
//
// ZAVELO_BIN_DIR (or ZC_BIN_DIR) names the folder holding ZaveloCapture,
// zc_typedwin and zc_bench_watch.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const RUNS = Number(opt('--runs', 30));
const MANY = Number(opt('--windows', 500));
const FEW = 10;
const ROOT = new URL('../..', import.meta.url).pathname;
process.env.ZC_BIN_DIR ??= process.env.ZAVELO_BIN_DIR ?? join(ROOT, 'build/bin');
const { startX, stopX, CAPTURE, BIN, waitFor } = await import('../../tests/e2e/lib.mjs');
const WATCH = join(BIN, 'zc_bench_watch');

const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

// Ordinary windows of many sizes, overlapping, all over the screen; the
// same pseudo-random places every run.
function windowSpecs(n) {
  let seed = 1;
  const next = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
  return Array.from({ length: n }, () => {
    const colour = next(0xffffff).toString(16).padStart(6, '0');
    return `${next(1700)},${next(900)},${50 + next(350)},${50 + next(250)},NORMAL,#${colour}`;
  });
}

async function screenWith(n) {
  const x = await startX({ width: 1920, height: 1080 });
  // On top, a small window under the pointer: the interactive capture
  // proposes it and paints the rest of the screen dimmed.
  const specs = [...windowSpecs(n - 1), '0,0,100,100,NORMAL,#808080'];
  const proc = spawn(join(BIN, 'zc_typedwin'), specs, { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await waitFor(() => out.includes('\n'), 30000, `${n} windows`);
  spawnSync('xdotool', ['mousemove', '50', '50'], { env: x.env });
  return x;
}

const dir = mkdtempSync(join(tmpdir(), 'zc-bench-windows-'));
const screens = [];
try {
  if (!existsSync(CAPTURE)) throw new Error(`no ${CAPTURE}: build first`);
  const many = await screenWith(MANY);
  screens.push(many);
  const few = await screenWith(FEW);
  screens.push(few);
  const result = join(dir, 'result.json');
  const once = (x) => {
    const [ms, status] = execFileSync(WATCH, ['run', '--', CAPTURE, `startfromlocal,,${result},,0,2,0,0,0,0`],
      { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split(' ');
    if (status !== '1' || !existsSync(result)) throw new Error(`capture failed (status ${status})`);
    rmSync(result);
    return Number(ms);
  };
  once(many); // warm the caches once
  once(few);
  const a = [], b = [], ratio = [];
  for (let i = 0; i < RUNS; i++) {
    const ta = once(many), tb = once(few);
    a.push(ta);
    b.push(tb);
    ratio.push(ta / tb);
  }
  // Interactive: exec until the screen's middle pixel changes (the window's
  // first paint of the dimmed screen), then Escape ends the run.
  const painted = async (x) => {
    const [ms, pid] = execFileSync(WATCH, ['paint', '960', '540', '--', CAPTURE, 'startfromlocal,,,,0,0,0,0,0,0'],
      { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split(' ');
    if (ms === 'timeout') throw new Error('the capture window never painted');
    await new Promise((r) => setTimeout(r, 100));
    spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
    await waitFor(() => { try { process.kill(Number(pid), 0); return false; } catch { return true; } }, 5000, 'exit');
    return Number(ms);
  };
  const pa = [], pb = [], pratio = [];
  for (let i = 0; i < RUNS; i++) {
    const ta = await painted(many), tb = await painted(few);
    pa.push(ta);
    pb.push(tb);
    pratio.push(ta / tb);
  }
  const row = (what, va, vb, r, goal) => {
    console.log(`\n${what}, 1920x1080, median of ${RUNS} pairs`);
    console.log(`${MANY} windows: ${median(va).toFixed(1)} ms`);
    console.log(`${FEW} windows: ${median(vb).toFixed(1)} ms`);
    console.log(`ratio ${MANY}/${FEW}, pair by pair: median ${median(r).toFixed(3)}${goal}, `
      + `min ${Math.min(...r).toFixed(3)}, max ${Math.max(...r).toFixed(3)}`);
  };
  row('AutoCaptureFlag 2, exec to exit', a, b, ratio, ' (goal <= 1.2)');
  row('interactive, exec to the window painted', pa, pb, pratio, '');
} finally {
  for (const x of screens) await stopX(x);
  rmSync(dir, { recursive: true, force: true });
}
