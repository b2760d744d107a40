// Helpers of the end-to-end tests: a private Xvfb, sample windows, the real
// ZaveloCapture binary, xdotool input. Every process started here is ended
// by its pid.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const BIN = process.env.ZC_BIN_DIR ?? new URL('../../build/bin', import.meta.url).pathname;
export const CAPTURE = join(BIN, 'ZaveloCapture');
export const TESTWIN = join(BIN, 'zc_testwin');
const XPROBE = join(BIN, 'zc_xprobe');

// Waits until `pred` holds. `what` names the wait; a function gives the
// name at the time out, with what was seen by then.
export async function waitFor(pred, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await pred()) return;
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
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
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  let n;
  try {
    n = await withTimeout(displayNumber(proc), 15000, 'Xvfb display number');
  } catch (e) { proc.kill('SIGKILL'); throw e; }
  const display = `:${n}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  // The socket's inode tells our server's socket from one that another
  // server made at the same path after ours ended.
  const socket = `/tmp/.X11-unix/X${n}`;
  let socketId = null;
  try { const st = statSync(socket); socketId = `${st.dev}:${st.ino}`; } catch {}
  const x = { display, number: n, proc, exited, env, pids: new OwnPids(), socket, socketId };
  if (monitors) {
    for (const [i, m] of monitors.entries())
      execFileSync('xrandr', ['--setmonitor', `ZC${i}`, `${m.w}/${m.w}x${m.h}/${m.h}+${m.x}+${m.y}`, i === 0 ? 'screen' : 'none'],
        { env });
  }
  return x;
}

// When a process started: its start time in clock ticks since boot, or
// null when it is gone. A pid that is reused later has another.
function startTime(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19];
  } catch { return null; }
}

// The pids of the processes a test started (or found) on its display, each
// with its start time, so that the end of the test signals only processes
// that are still those: never one that took a pid freed meanwhile.
class OwnPids extends Array {
  static get [Symbol.species]() { return Array; }
  #starts = new Map();
  push(...pids) {
    for (const pid of pids) if (!this.#starts.has(pid)) this.#starts.set(pid, startTime(pid));
    return super.push(...pids);
  }
  stillOurs() {
    return [...this.#starts].filter(([pid, start]) => start !== null && startTime(pid) === start).map(([pid]) => pid);
  }
}

// Ends the processes of the display that are still ours, by pid.
export function killOwn(x, signal = 'SIGKILL') {
  for (const pid of x.pids.stillOurs()) { try { process.kill(pid, signal); } catch {} }
}

// Takes the X server away at once, as a crash would (SIGKILL); resolves once
// it is gone. Its socket file stays behind: stopX removes it.
export async function loseX(x) {
  x.proc.kill('SIGKILL');
  await x.exited;
}

export async function stopX(x) {
  killOwn(x);
  x.proc.kill('SIGTERM');
  await x.exited;
  // A server that was killed leaves its socket file; it is ours to remove
  // while it is still the one our server made.
  try {
    const st = statSync(x.socket);
    if (x.socketId !== null && `${st.dev}:${st.ino}` === x.socketId) rmSync(x.socket, { force: true });
  } catch {}
}

// A display name nobody serves, for as long as it is held: the display's
// abstract socket is bound and never listened on, so connecting is refused
// and no X server that picks its own number (-displayfd) takes it meanwhile.
export async function deadDisplay() {
  for (let attempt = 0; attempt < 20; attempt++) {
    const n = 5000 + Math.floor(Math.random() * 20000);
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    const holder = spawn('/usr/bin/python3', ['-c', [
      'import socket, sys',
      's = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)',
      'try:',
      `    s.bind("\\0/tmp/.X11-unix/X${n}")`,
      'except OSError:',
      '    sys.exit(1)',
      'print("held", flush=True)',
      'sys.stdin.read()',
    ].join('\n')], { stdio: ['pipe', 'pipe', 'ignore'] });
    const gone = new Promise((resolve) => holder.on('exit', resolve));
    const held = await withTimeout(new Promise((resolve) => {
      holder.stdout.on('data', (d) => { if (String(d).includes('held')) resolve(true); });
      gone.then(() => resolve(false));
    }), 10000, 'the display number held');
    if (held) return { display: `:${n}`, release: async () => { holder.stdin.end(); await gone; } };
  }
  throw new Error('no display number to hold');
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

// What xwininfo says of a window.
export function windowInfo(x, id) {
  return execFileSync('xwininfo', ['-id', String(id)], { env: x.env, encoding: 'utf8' });
}

export const viewable = (x, id) => /Map State: IsViewable/.test(windowInfo(x, id));

// A window's place and size on the screen, X coordinates.
export function windowGeometry(x, id) {
  const text = windowInfo(x, id);
  return {
    x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(text)[1]),
    y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(text)[1]),
    w: Number(/Width:\s+(\d+)/.exec(text)[1]),
    h: Number(/Height:\s+(\d+)/.exec(text)[1]),
  };
}

// The viewable child of the root that is on top of all others.
export function topWindow(x) {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { env: x.env, encoding: 'utf8' });
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => Number(m[1])); // top first
  return ids.find((id) => viewable(x, id));
}

// The shown windows of a process, as X ids (decimal text, as xdotool prints them).
export function shownWindows(x, pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)],
      { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split('\n').filter(Boolean);
  } catch { return []; }
}

// The window with the keyboard focus; before any has it xdotool complains,
// quietly here.
export function focusedWindow(x) {
  return execFileSync('xdotool', ['getwindowfocus'], { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
}

// Waits until a window of the process is shown and has the keyboard focus;
// resolves with its id.
export async function shownAndFocused(x, pid, what = 'the capture window, shown and focused') {
  let id = '';
  await waitFor(() => {
    [id = ''] = shownWindows(x, pid);
    try { return id !== '' && focusedWindow(x) === id; } catch { return false; }
  }, 10000, what);
  return id;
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

// Skips a case whose set-up this machine cannot make (a device node, a
// file system of its own). Where the set-up is known to allow it
// (ZC_NO_SKIP=1, as CI runs: as root, with wine), the skip is a failure.
export function skipUnlessRequired(t, why) {
  if (process.env.ZC_NO_SKIP === '1') throw new Error(`not skipped under ZC_NO_SKIP=1: ${why}`);
  t.skip(why);
}

export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

export { sleep, writeFileSync, rmSync, existsSync };
