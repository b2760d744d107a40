// The Linux desktop the add-on's tests run on: a private Xvfb, a private
// session bus with a stand-in file manager, stand-ins for xdg-open, pkexec and
// systemctl on PATH. Every process started here is ended by its pid.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { waitFor } from './wait.mjs';

export function readJsonLines(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const onData = (chunk) => {
      text += chunk;
      const newline = text.indexOf('\n');
      if (newline >= 0) {
        stream.off('data', onData);
        resolve(text.slice(0, newline).trim());
      }
    };
    stream.setEncoding('utf8');
    stream.on('data', onData);
    stream.on('end', () => reject(new Error(`${what} ended before it was ready`)));
  });
}

async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} not ready`)), ms); });
  try { return await Promise.race([promise, timeout]); } finally { clearTimeout(timer); }
}

export class Processes {
  constructor() { this.children = new Set(); }
  start(command, args, options = {}) {
    const child = spawn(command, args, options);
    this.children.add(child);
    child.on('exit', () => this.children.delete(child));
    child.on('error', () => this.children.delete(child));
    return child;
  }
  async stop(child) {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await withTimeout(exited, 5000, 'exit').catch(() => child.kill('SIGKILL'));
  }
  async stopAll() { for (const child of [...this.children]) await this.stop(child); }
}

// Xvfb on a display number it picks itself (-displayfd), so runs never collide.
export async function startXvfb(processes) {
  const xvfb = processes.start('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp', '-screen', '0', '640x480x24'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await withTimeout(firstLine(xvfb.stdio[3], 'Xvfb'), 15000, 'Xvfb');
  return { process: xvfb, display: `:${display}` };
}

// A session bus of our own: no service activation, so nothing but the
// stand-ins ever answers.
export async function startSessionBus(processes, dir) {
  const config = path.join(dir, 'session-bus.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  const bus = processes.start('dbus-daemon', ['--config-file', config, '--nofork', '--nopidfile', '--print-address=1'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await withTimeout(firstLine(bus.stdout, 'dbus-daemon'), 15000, 'dbus-daemon');
  return { process: bus, address };
}

export async function startFileManager(processes, helpers, log, address) {
  const manager = processes.start(path.join(helpers, 'kx-fake-file-manager'), [log], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
  });
  const line = await withTimeout(firstLine(manager.stdout, 'file manager'), 15000, 'file manager');
  if (line !== 'ready') throw new Error(`file manager said ${line}`);
  return manager;
}

// The X CLIPBOARD, owned by xclip (kept in the foreground so that it stays
// our child): one owner at a time, and the next only once the last is gone.
export class XClipboard {
  constructor(processes, display) {
    this.processes = processes;
    this.display = display;
    this.owner = null;
  }
  env() { return { ...process.env, DISPLAY: this.display }; }
  targets() {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', 'TARGETS'], { env: this.env(), encoding: 'utf8', timeout: 5000, stdio: ['ignore', 'pipe', 'ignore'] })
        .split('\n').filter(Boolean);
    } catch { return []; }
  }
  async release() {
    await this.processes.stop(this.owner);
    this.owner = null;
  }
  async offer(target, data) {
    await this.release();
    const owner = this.processes.start('xclip', ['-quiet', '-selection', 'clipboard', '-t', target, '-i'],
      { env: this.env(), stdio: ['pipe', 'ignore', 'ignore'] });
    owner.stdin.end(data);
    this.owner = owner;
    await waitFor(`xclip to offer ${target}`, () => this.targets().includes(target));
  }
  async offerSilentOwner(helpers) {
    await this.release();
    const owner = this.processes.start(path.join(helpers, 'kx-x-silent-owner'), [], { env: this.env(), stdio: ['pipe', 'pipe', 'inherit'] });
    const line = await withTimeout(firstLine(owner.stdout, 'silent owner'), 10000, 'silent owner');
    if (line !== 'ready') throw new Error(`silent owner said ${line}`);
    this.owner = owner;
  }
  offerFiles(paths) {
    return this.offer('text/uri-list', paths.map((p) => pathToFileURL(p).href).join('\r\n') + '\r\n');
  }
}

// Our pid's children, zombies included, straight from /proc.
export function childrenOf(pid = process.pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const close = stat.lastIndexOf(')');
    const fields = stat.slice(close + 2).split(' ');
    if (Number(fields[1]) === pid) found.push({ pid: Number(entry), state: fields[0], name: stat.slice(stat.indexOf('(') + 1, close) });
  }
  return found;
}

export const openDescriptors = () => fs.readdirSync('/proc/self/fd').length;
export const threadCount = () => fs.readdirSync('/proc/self/task').length;
