#!/usr/bin/env node
// The window list's cost in a whole capture: an automatic whole-screen
// capture (AutoCaptureFlag 2, exec to exit) on a 1920x1080 Xvfb holding 500
// windows, side by side with the same capture on one holding 10. The two
// run in turn, A B A B, and the ratio is taken pair by pair, so that a drift
// of the machine's speed cancels out. Goal: median ratio at most 1.2.
//
//   node bench/windows/run.mjs [--runs N] [--windows 500]
//
// ZAVELO_BIN_DIR (or ZC_BIN_DIR) names the folder holding ZaveloCapture,
// zc_typedwin and zc_bench_watch.
import { spawn, execFileSync } from 'node:child_process';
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
  const proc = spawn(join(BIN, 'zc_typedwin'), windowSpecs(n), { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await waitFor(() => out.includes('\n'), 30000, `${n} windows`);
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
      { env: x.env, encoding: 'utf8' }).trim().split(' ');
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
  console.log(`\nAutoCaptureFlag 2 at 1920x1080, exec to exit, median of ${RUNS} pairs`);
  console.log(`${MANY} windows: ${median(a).toFixed(1)} ms`);
  console.log(`${FEW} windows: ${median(b).toFixed(1)} ms`);
  console.log(`ratio ${MANY}/${FEW}, pair by pair: median ${median(ratio).toFixed(3)} (goal <= 1.2), `
    + `min ${Math.min(...ratio).toFixed(3)}, max ${Math.max(...ratio).toFixed(3)}`);
} finally {
  for (const x of screens) await stopX(x);
  rmSync(dir, { recursive: true, force: true });
}
