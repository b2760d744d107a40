// Helpers of the end-to-end tests: a private Xvfb, sample windows, the real
// ZaveloCapture binary, xdotool input. Every process started here is ended
// by its pid.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const BIN = process.env.ZC_BIN_DIR ?? new URL('../../build/bin', import.meta.url).pathname;
export const CAPTURE = join(BIN, 'ZaveloCapture');
export const TESTWIN = join(BIN, 'zc_testwin');
const XPROBE = join(BIN, 'zc_xprobe');

export async function waitFor(pred, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await pred()) return;
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Reads the display number Xvfb writes to its descriptor 3 once it listens.
function displayNumber(proc) {
  return new Promise((resolve, reject) => {
    let text = '';
    proc.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(Number(text.trim()));
    });
    proc.on('exit', (code, signal) => reject(new Error(`Xvfb exited (${code ?? signal}) before it listened`)));
    proc.on('error', reject);
  });
}

// Starts Xvfb with the screen size; `monitors` splits it into RandR monitors;
// `moreScreens` ([{ width, height }]) adds X screens 1, 2, ... after it.
// Xvfb picks a free display number itself (-displayfd), so two runs on one
// machine never share an X server.
export async function startX({ width = 1920, height = 1080, monitors = null, moreScreens = [] } = {}) {
  const screens = [{ width, height }, ...moreScreens].flatMap((s, i) => ['-screen', String(i), `${s.width}x${s.height}x24`]);
  const proc = spawn('Xvfb', ['-displayfd', '3', ...screens, '-noreset', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let n;
  try {
    n = await withTimeout(displayNumber(proc), 15000, 'Xvfb display number');
  } catch (e) { proc.kill('SIGKILL'); throw e; }
  const display = `:${n}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const x = { display, proc, env, pids: [] };
  if (monitors) {
    for (const [i, m] of monitors.entries())
      execFileSync('xrandr', ['--setmonitor', `ZC${i}`, `${m.w}/${m.w}x${m.h}/${m.h}+${m.x}+${m.y}`, i === 0 ? 'screen' : 'none'],
        { env });
  }
  return x;
}

export async function stopX(x) {
  for (const pid of x.pids) { try { process.kill(pid, 'SIGKILL'); } catch {} }
  x.proc.kill('SIGTERM');
  await new Promise((r) => (x.proc.exitCode !== null ? r() : x.proc.on('exit', r)));
}

// Shows sample windows; resolves with their X window ids.
export async function sampleWindows(x, specs, { frameless = true } = {}) {
  const args = [...(frameless ? ['--frameless'] : []), ...specs.map((s) => `${s.x},${s.y},${s.w},${s.h},${s.color},${s.title ?? 'w'}`)];
  const proc = spawn(TESTWIN, args, { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await waitFor(() => out.includes('\n'), 10000, 'sample windows');
  return out.trim().split(' ').slice(1).map(Number);
}

// Starts a window manager (openbox) on the display; resolves once it manages.
export async function startWindowManager(x) {
  const proc = spawn('openbox', [], { env: x.env, stdio: 'ignore' });
  x.pids.push(proc.pid);
  await waitFor(() => {
    try {
      return /window id/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: x.env, encoding: 'utf8' }));
    } catch { return false; }
  }, 10000, 'window manager');
  return proc;
}

// Whether a process runs: not gone and not a zombie waiting for its reaper.
export function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch { return false; }
}

// The clipboard's serving children of ours on a display (x.display), found
// by their internal argument.
export function servingChildren(x) {
  return readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      return readFileSync(`/proc/${d}/cmdline`, 'latin1').split('\0').includes('--zc-serve-clipboard')
        && readFileSync(`/proc/${d}/environ`, 'latin1').split('\0').includes(`DISPLAY=${x.display}`)
        && alive(Number(d));
    } catch { return false; }
  }).map(Number);
}

export function xdotool(x, ...args) {
  return execFileSync('xdotool', args.map(String), { env: x.env, encoding: 'utf8' }).trim();
}

// What the X server holds, from zc_xprobe: `xprobe(x, 'cursor')` the cursor
// shown ({ width, height, xhot, yhot, hash }), `xprobe(x, 'owner', 'PRIMARY')`
// the selection's owner ({ owner }, 0 for none).
export function xprobe(x, ...args) {
  return JSON.parse(execFileSync(XPROBE, args, { env: x.env, encoding: 'utf8' }));
}

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'zc-e2e-'));
}

export function launchArg({ paramFile = '', result = '', hide = 0, flag = 0, x = 0, y = 0, w = 0, h = 0, extra = [] } = {}) {
  return ['startfromlocal', paramFile, result, '', hide, flag, x, y, w, h, ...extra].join(',');
}

// Starts ZaveloCapture (or the one at `program`); `done` resolves with { code, stderr }.
export function runCapture(x, args, { env = {}, program = CAPTURE } = {}) {
  const proc = spawn(program, args, { env: { ...x.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  x.pids.push(proc.pid);
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  proc.stdout.on('data', () => {});
  const done = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  return { proc, done, stderrText: () => stderr };
}

export async function waitLog(run, line, ms = 10000) {
  await waitFor(() => run.stderrText().includes(line), ms, `log line "${line}"`);
}

export async function withTimeout(promise, ms, what) {
  let t;
  const timeout = new Promise((_, rej) => { t = setTimeout(() => rej(new Error(`timed out: ${what}`)), ms); });
  try { return await Promise.race([promise, timeout]); } finally { clearTimeout(t); }
}

export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

export { sleep, writeFileSync, rmSync, existsSync };
