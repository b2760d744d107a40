#!/usr/bin/env node
// Whole-screen capture to a JPEG, exec to exit, side by side with common
// screenshot tools on the same private Xvfb screen, at 1920x1080 and
// 3840x2160. Prints the median of the runs in milliseconds.
//
//   node bench/capture/run.mjs [--runs N] [--sizes 1920x1080,3840x2160] [--no-install]
//
// ZAVELO_BIN_DIR (or ZC_BIN_DIR) names the folder holding ZaveloCapture.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { paintScreen } from '../sides.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const RUNS = Number(opt('--runs', 20));
const SIZES = opt('--sizes', '1920x1080,3840x2160').split(',').map((s) => s.split('x').map(Number));
const ROOT = new URL('../..', import.meta.url).pathname;
process.env.ZC_BIN_DIR ??= process.env.ZAVELO_BIN_DIR ?? join(ROOT, 'build/bin');
const { startX, stopX, CAPTURE, waitFor, sampleWindows } = await import('../../tests/e2e/lib.mjs');

if (!args.includes('--no-install'))
  execFileSync(join(ROOT, 'scripts/install-deps'), ['--bench-peers'], { stdio: 'inherit' });

const dir = mkdtempSync(join(tmpdir(), 'zc-bench-capture-'));
const out = (name) => join(dir, `${name}.jpg`);

// Each peer saves a JPEG of the whole screen at its best quality where it
// has a setting for it (ours encodes at compression factor 1.0).
const peers = [
  { name: 'scrot', file: out('scrot'), argv: (f) => ['scrot', '-o', '-q', '100', f] },
  { name: 'maim', file: out('maim'), argv: (f) => ['maim', '-f', 'jpg', '-m', '10', f] },
  { name: 'import -window root', file: out('import'), argv: (f) => ['import', '-window', 'root', '-quality', '100', f] },
  { name: 'flameshot full', file: out('flameshot'), argv: (f) => ['flameshot', 'full', '-p', f] },
];

const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

// exec to exit of one command line, `RUNS` times; null when it failed.
function timeRuns(x, argv, check, timeout = 60000) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const r = spawnSync(argv[0], argv.slice(1), { env: x.env, stdio: 'ignore', timeout });
    const t = performance.now() - t0;
    if (!check(r)) return null;
    times.push(t);
  }
  return median(times);
}

const peerCheck = (file) => (r) => r.status === 0 && existsSync(file) && statSync(file).size > 0;

const WATCH = join(process.env.ZC_BIN_DIR, 'zc_bench_watch');
const watch = (x, args, env = {}) =>
  execFileSync(WATCH, args, { env: { ...x.env, ...env }, encoding: 'utf8' }).trim().split(' ');

// ZaveloCapture, AutoCaptureFlag 2: exec to exit with the JPEG on the
// clipboard and the result file written (exit status 1); also its peak
// resident memory. `env` ZC_FULL_START=1 starts it on Qt's X platform.
function zaveloAuto(x, env = {}) {
  if (!existsSync(CAPTURE)) return null;
  const result = join(dir, 'result.json');
  const times = [], rss = [];
  for (let i = 0; i < RUNS; i++) {
    const [ms, status, kib] = watch(x, ['run', '--', CAPTURE, `startfromlocal,,${result},,0,2,0,0,0,0`], env);
    if (status !== '1' || !existsSync(result)) return null;
    rmSync(result);
    times.push(Number(ms));
    rss.push(Number(kib) / 1024);
  }
  return { ms: median(times), rssMiB: Math.max(...rss) };
}

// ZaveloCapture interactive: exec until the capture window has painted the
// dimmed screen (a screen pixel changes), then Escape ends the run.
async function zaveloPainted(x, w, h) {
  if (!existsSync(CAPTURE)) return null;
  // The pointer over a small window: that window is proposed and the rest
  // of the screen, the watched pixel included, is painted dimmed.
  await sampleWindows(x, [{ x: 0, y: 0, w: 200, h: 200, color: '#808080', title: 'proposed' }]);
  spawnSync('xdotool', ['mousemove', '100', '100'], { env: x.env });
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const [ms, pid] = watch(x, ['paint', String(w >> 1), String(h >> 1), '--', CAPTURE, 'startfromlocal,,,,0,0,0,0,0,0']);
    if (ms === 'timeout') return null;
    times.push(Number(ms));
    await new Promise((r) => setTimeout(r, 100));
    const hwm = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    if (hwm) peakRssInteractive[`${w}x${h}`] = Math.max(peakRssInteractive[`${w}x${h}`] ?? 0, Number(hwm[1]) / 1024);
    spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
    await waitFor(() => { try { process.kill(Number(pid), 0); return false; } catch { return true; } }, 5000, 'exit');
  }
  return median(times);
}

const FULL = 'ZaveloCapture AutoCaptureFlag 2, X platform start (ZC_FULL_START=1)';
const rows = [...peers.map((p) => p.name), 'ZaveloCapture AutoCaptureFlag 2', FULL, 'ZaveloCapture exec → window painted'];
const table = Object.fromEntries(rows.map((r) => [r, {}]));
const peakRss = {};
const peakRssInteractive = {};
try {
  for (const [w, h] of SIZES) {
    const size = `${w}x${h}`;
    const x = await startX({ width: w, height: h });
    try {
      paintScreen(x, w, h, dir);
      for (const p of peers) {
        timeRuns(x, p.argv(p.file), peerCheck(p.file)); // warm the caches once
        table[p.name][size] = timeRuns(x, p.argv(p.file), peerCheck(p.file));
      }
      const auto = zaveloAuto(x);
      table['ZaveloCapture AutoCaptureFlag 2'][size] = auto?.ms;
      peakRss[size] = auto?.rssMiB;
      table[FULL][size] = zaveloAuto(x, { ZC_FULL_START: '1' })?.ms;
      table['ZaveloCapture exec → window painted'][size] = await zaveloPainted(x, w, h);
    } finally {
      await stopX(x);
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const fmt = (v) => (v == null ? '-' : v.toFixed(1));
const sizes = SIZES.map(([w, h]) => `${w}x${h}`);
console.log(`\nexec → exit, median of ${RUNS} runs, ms (ratio to scrot)`);
console.log(['tool', ...sizes].join(' | '));
console.log(['---', ...sizes.map(() => '---')].join(' | '));
for (const r of rows) {
  const cells = sizes.map((s) => {
    const v = table[r][s], base = table.scrot[s];
    return v == null ? '-' : `${fmt(v)} (${base ? (v / base).toFixed(2) : '-'})`;
  });
  console.log([r, ...cells].join(' | '));
}
console.log(`\nZaveloCapture AutoCaptureFlag 2, peak resident memory: ${sizes.map((s) => `${s} ${peakRss[s]?.toFixed(1) ?? '-'} MiB`).join(', ')}`);
console.log(`ZaveloCapture interactive, peak resident memory once painted: ${sizes.map((s) => `${s} ${peakRssInteractive[s]?.toFixed(1) ?? '-'} MiB`).join(', ')}`);
console.log('(the painted row is exec to first paint, not to exit; its ratio to scrot is only for scale)');
