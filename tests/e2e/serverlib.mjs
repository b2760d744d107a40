// Helpers of the command-server tests: the real binary in its server mode on
// free ports, and WebSocket clients (Node's ws, python-websockets, autobahn,
// curl) that speak to it over loopback.
import { spawn, execFile } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import WebSocket from 'ws';
import { CAPTURE, waitFor, xdotool, shownWindows, shownAndFocused } from './lib.mjs';

export const HERE = new URL('.', import.meta.url).pathname;
// Debian's python3, where python3-websockets and python3-autobahn live.
export const PYTHON = '/usr/bin/python3';
export const ECHO_REPLY = '1{"Content":"%7B%22command%22%3A%22echo%22%7D","Height":0,"Info":"","LocalPath":"",'
  + '"Result":0,"Type":0,"Ver":"1.0.0.2","Width":0,"command":"echo","x":0,"y":0}';
export const GREETING = '0,welcome!';

// A request frame: one leading character, then the percent-encoded JSON.
export const requestFrame = (obj) => '0' + encodeURIComponent(JSON.stringify(obj));

// Starts `ZaveloCapture --server` (or the one at `program`) on two free
// ports; retries on a port another process took meanwhile.
export async function startServer(x, args = [], { program = CAPTURE } = {}) {
  for (let attempt = 0; attempt < 8; attempt++) {
    const p1 = 20000 + Math.floor(Math.random() * 40000);
    const ports = [p1, p1 + 1];
    const proc = spawn(program, ['--server', '--ports', ports.join(','), ...args],
      { env: x.env, stdio: ['ignore', 'pipe', 'pipe'] });
    x.pids.push(proc.pid);
    const s = { proc, ports, stdout: '', stderr: '', exited: false };
    proc.stdout.on('data', (d) => { s.stdout += d; });
    proc.stderr.on('data', (d) => { s.stderr += d; });
    s.done = new Promise((resolve) => proc.on('exit', (code, signal) => { s.exited = true; resolve({ code, signal }); }));
    await waitFor(() => s.exited || s.stdout.includes(`Started on port ${ports[1]}`) || s.stdout.includes('mg_bind failed'),
      10000, 'the server to listen');
    if (s.stdout.includes(`Started on port ${ports[1]}`) && s.stdout.includes(`Started on port ${ports[0]}`)) return s;
    proc.kill('SIGKILL');
    await s.done;
  }
  throw new Error('no two free ports');
}

export async function stopServer(s) {
  if (s.exited) return s.done;
  s.proc.kill('SIGTERM');
  return s.done;
}

// A ws client whose frames queue up for next().
export function connect(port, { headers } = {}) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}`, { headers, maxPayload: 64 << 20 });
    const c = { ws, frames: [], waiters: [], closed: null };
    ws.on('message', (data) => {
      const text = data.toString();
      if (c.waiters.length) c.waiters.shift()(text); else c.frames.push(text);
    });
    ws.on('close', (code) => {
      c.closed = code;
      for (const w of c.waiters.splice(0)) w(null);
    });
    c.next = (ms = 15000) => new Promise((res, rej) => {
      if (c.frames.length) return res(c.frames.shift());
      if (c.closed !== null) return res(null);
      const t = setTimeout(() => rej(new Error('no frame in time')), ms);
      c.waiters.push((v) => { clearTimeout(t); res(v); });
    });
    c.closeCode = () => new Promise((res) => (c.closed !== null ? res(c.closed) : ws.on('close', (code) => res(code))));
    c.close = () => new Promise((res) => { if (c.closed !== null) return res(); ws.on('close', () => res()); ws.close(); });
    ws.on('open', () => resolve(c));
    ws.on('error', reject);
  });
}

// Greeted, then "hello" answered with the echo and nothing else first.
export async function greetedAndEchoed(c) {
  if (await c.next() !== GREETING) return false;
  c.ws.send('hello');
  return (await c.next()) === ECHO_REPLY;
}

export function run(cmd, args, { timeout = 60000 } = {}) {
  return new Promise((resolve) => {
    execFile(cmd, args, { timeout, maxBuffer: 64 << 20 }, (error, stdout, stderr) =>
      resolve({ code: error ? (error.code ?? 'signal') : 0, stdout, stderr }));
  });
}

export async function python(script, ...args) {
  const r = await run(PYTHON, [join(HERE, script), ...args.map(String)]);
  if (r.code !== 0) throw new Error(`${script} failed: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

// What the process holds open: descriptors and resident memory (KiB).
export function processUse(pid) {
  const fds = readdirSync(`/proc/${pid}/fd`).length;
  const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  return { fds, rss };
}

// The listening sockets of the ports, as `ss -ltn` shows them.
export async function listening(ports) {
  const r = await run('ss', ['-ltnH']);
  return r.stdout.split('\n').map((l) => l.trim().split(/\s+/)[3]).filter(Boolean)
    .filter((addr) => ports.some((p) => addr.endsWith(`:${p}`))).sort();
}

// The server's capture window: its id, or '' while none is shown.
export const captureWindow = (x, s) => shownWindows(x, s.proc.pid)[0] ?? '';

// An interactive capture of the server, shown and focused.
export const captureShown = (x, s) => shownAndFocused(x, s.proc.pid);

export async function captureHidden(x, s) {
  await waitFor(() => captureWindow(x, s) === '', 10000, 'the capture window to go');
}
