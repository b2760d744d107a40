#!/usr/bin/env node
// Whole-screen capture to a JPEG, exec to exit, side by side with common
// screenshot tools on the same private Xvfb screen, at 1920x1080 and
// 3840x2160. Prints the median of the runs in milliseconds.
//
//   node bench/capture/run.mjs [--runs N] [--sizes 1920x1080,3840x2160] [--no-install]
//
// ZAVELO_BIN_DIR (or ZC_BIN_DIR) names the folder holding ZaveloCapture.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const RUNS = Number(opt('--runs', 20));
const SIZES = opt('--sizes', '1920x1080,3840x2160').split(',').map((s) => s.split('x').map(Number));
const ROOT = new URL('../..', import.meta.url).pathname;
process.env.ZC_BIN_DIR ??= process.env.ZAVELO_BIN_DIR ?? join(ROOT, 'build/bin');
const { startX, stopX, CAPTURE, waitFor } = await import('../../tests/e2e/lib.mjs');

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

// A screen with something on it: a plasma picture on the root window.
function paintScreen(x, w, h) {
  const picture = join(dir, `screen-${w}x${h}.png`);
  if (!existsSync(picture))
    execFileSync('convert', ['-size', `${w}x${h}`, '-seed', '1', 'plasma:', picture]);
  // display sets the root's background and ends (with status 1 even so).
  spawnSync('display', ['-window', 'root', picture], { env: x.env, stdio: 'ignore', timeout: 60000 });
}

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

// ---- ZaveloCapture slot 1: AutoCaptureFlag 2, exec to exit with the JPEG on
// the clipboard and the result file written (exit status 1). Measured once
// the automatic capture finishes by itself; until then the run reports "-".
function zaveloAuto(x) {
  if (!existsSync(CAPTURE)) return null;
  const result = join(dir, 'result.json');
  return timeRuns(x, [CAPTURE, `startfromlocal,,${result},,0,2,0,0,0,0`],
    (r) => r.status === 1 && existsSync(result) && (rmSync(result), true), 10000);
}

// ---- ZaveloCapture slot 2: exec to capture window painted (interactive).
// The capture window writes the system log line "capture window painted"
// (to standard error) after its first paint of a grab; the run ends it with
// Escape. Until that line exists the run reports "-".
const PAINTED = 'capture window painted';
async function zaveloPainted(x) {
  if (!existsSync(CAPTURE)) return null;
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const proc = spawn(CAPTURE, ['startfromlocal,,,,0,0,0,0,0,0'], { env: x.env, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '', t = null;
    proc.stderr.on('data', (d) => { err += d; if (t === null && err.includes(PAINTED)) t = performance.now() - t0; });
    const exited = new Promise((r) => proc.on('exit', r));
    try {
      await waitFor(() => t !== null || proc.exitCode !== null, 10000, 'capture window painted');
    } catch { /* no such line yet */ }
    if (proc.exitCode === null) {
      spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
      const ended = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 3000))]);
      if (!ended) { proc.kill('SIGKILL'); await exited; }
    }
    if (t === null) return null;
    times.push(t);
  }
  return median(times);
}

const rows = [...peers.map((p) => p.name), 'ZaveloCapture AutoCaptureFlag 2', 'ZaveloCapture exec → window painted'];
const table = Object.fromEntries(rows.map((r) => [r, {}]));
try {
  for (const [w, h] of SIZES) {
    const size = `${w}x${h}`;
    const x = await startX({ width: w, height: h });
    try {
      paintScreen(x, w, h);
      for (const p of peers) {
        timeRuns(x, p.argv(p.file), peerCheck(p.file)); // warm the caches once
        table[p.name][size] = timeRuns(x, p.argv(p.file), peerCheck(p.file));
      }
      table['ZaveloCapture AutoCaptureFlag 2'][size] = zaveloAuto(x);
      table['ZaveloCapture exec → window painted'][size] = await zaveloPainted(x);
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
