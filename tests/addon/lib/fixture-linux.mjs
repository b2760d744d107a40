// What the shared add-on tests need, on Linux: the add-on over our Win32
// layer, a private X server whose clipboard another X client (xclip) fills,
// and stand-ins for systemctl and pkexec on PATH.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Processes, XClipboard, childrenOf, readJsonLines, startXvfb, startSessionBus, startFileManager } from './linux-desktop.mjs';
import { waitFor } from './wait.mjs';

// Unit states the systemctl stand-in reports; any other unit is not found.
export const UNIT_STATES = {
  'kx-active.service': 'active',
  'kx-reloading.service': 'reloading',
  'kx-activating.service': 'activating',
  'kx-inactive.service': 'inactive',
  'kx-failed.service': 'failed',
  'kx-deactivating.service': 'deactivating',
};

export async function setUp({ bus = false } = {}) {
  const addonPath = process.env.KX_ADDON;
  const helpers = process.env.KX_HELPERS;
  if (!addonPath || !helpers) throw new Error('KX_ADDON and KX_HELPERS name the add-on and the test helpers');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-addon-'));
  const processes = new Processes();

  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin);
  for (const name of ['xdg-open', 'pkexec', 'systemctl']) fs.symlinkSync(path.join(helpers, 'kx-standin'), path.join(bin, name));
  const standinLog = path.join(dir, 'standin.jsonl');
  process.env.PATH = `${bin}:${process.env.PATH}`;
  process.env.KX_STANDIN_LOG = standinLog;
  process.env.KX_SYSTEMCTL_UNITS = Object.entries(UNIT_STATES).map(([u, s]) => `${u}=${s}`).join(' ');
  delete process.env.KX_PKEXEC_REFUSE;
  delete process.env.KX_SYSTEMCTL_FAIL;
  // Never the user's own bus: a private one, or none at all.
  process.env.XDG_RUNTIME_DIR = dir;
  process.env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${path.join(dir, 'no-bus')}`;

  const xvfb = await startXvfb(processes);
  process.env.DISPLAY = xvfb.display;
  const clipboard = new XClipboard(processes, xvfb.display);

  const fx = {
    platform: 'linux',
    addonPath,
    helpers,
    dir,
    processes,
    display: xvfb.display,
    clipboard,
    standinLog,
    standinRecords: (tool) => readJsonLines(standinLog).filter((r) => !tool || r.tool === tool),
    clearStandinLog: () => fs.rmSync(standinLog, { force: true }),
    samplePaths: {
      ascii: '/home/user/Documents/report 2024.txt',
      nonAscii: '/home/user/Grüße – naïve café/文件 ñ.txt',
      emoji: '/home/user/😀 smile/🎉 party 👩‍👩‍👧.png',
    },
    runningServices: ['kx-active', 'kx-reloading', 'kx-activating', 'kx-active.service'],
    stoppedServices: ['kx-inactive', 'kx-failed', 'kx-deactivating', 'kx-missing'],
    setClipboardFiles: (paths) => clipboard.offerFiles(paths),
    setClipboardText: (text) => clipboard.offer('UTF8_STRING', text),
    newInstaller() {
      const instDir = fs.mkdtempSync(path.join(dir, 'installer ü 😀-'));  // the path crosses as UTF-16 too
      const exe = path.join(instDir, 'kx-test-installer');
      fs.copyFileSync(path.join(helpers, 'kx-standin'), exe);
      fs.chmodSync(exe, 0o755);
      return { path: exe, dir: instDir, log: () => readJsonLines(path.join(instDir, 'installer-log.jsonl')) };
    },
    // What one call asks the desktop to open: xdg-open's argument vectors,
    // each joined with blanks, once every child the call started has ended.
    async opened(addon, fn, ...args) {
      const settle = () => waitFor('the add-on\'s children to end', () => {
        const ours = new Set([...processes.children].map((c) => c.pid));
        return childrenOf().every((c) => ours.has(c.pid));
      });
      await settle();
      fx.clearStandinLog();
      addon[fn](...args);
      await settle();
      return fx.standinRecords('xdg-open').map((r) => r.args.join(' '));
    },
    // What one StartVNCServer call runs (the file and the parameters of each
    // elevated run, in order, as pkexec was asked) and its result.
    installerRuns(addon, installerPath, service, { cwd } = {}) {
      fx.clearStandinLog();
      const before = process.cwd();
      let result;
      try {
        if (cwd) process.chdir(cwd);
        result = addon.StartVNCServer(installerPath, service);
      } finally {
        process.chdir(before);
      }
      return { result, runs: fx.standinRecords('pkexec').map((r) => ({ file: r.args[0], parameters: r.args.slice(1).join(' ') })) };
    },
    // Paths beside the installer that name no program Linux could start, as
    // [what, path].
    notPrograms(installer) {
      const at = (name) => path.join(installer.dir, name);
      fs.copyFileSync(installer.path, at('kx-not-executable'));
      fs.chmodSync(at('kx-not-executable'), 0o644);
      fs.writeFileSync(at('kx-executable-text'), 'not a program\n');
      fs.chmodSync(at('kx-executable-text'), 0o755);
      const fifo = spawnSync('mkfifo', ['-m', '755', at('kx-fifo')]);
      if (fifo.status !== 0) throw new Error('mkfifo failed');
      return [
        ['the installer without execute permission', at('kx-not-executable')],
        // pkexec would ask for the password, then fail to start it
        ['a text file with execute permission', at('kx-executable-text')],
        // looking inside must not wait for a writer
        ['a FIFO with execute permission', at('kx-fifo')],
      ];
    },
    entryPoints() {
      const run = spawnSync(path.join(helpers, 'kx-entry-points'), [addonPath], { encoding: 'utf8', timeout: 30000 });
      if (run.status !== 0) throw new Error(`kx-entry-points: ${run.stderr}`);
      return JSON.parse(run.stdout);
    },
    fakeHost(args) {
      const run = spawnSync(path.join(helpers, 'kx-fake-host'), [addonPath, ...args], { encoding: 'utf8', timeout: 30000 });
      return { status: run.status, report: run.stdout ? JSON.parse(run.stdout) : null, stderr: run.stderr };
    },
    async startBus({ fileManager = true } = {}) {
      const sessionBus = await startSessionBus(processes, dir);
      let manager = null;
      const fileManagerLog = path.join(dir, 'file-manager.jsonl');
      if (fileManager) manager = await startFileManager(processes, helpers, fileManagerLog, sessionBus.address);
      return { ...sessionBus, manager, fileManagerLog, records: () => readJsonLines(fileManagerLog) };
    },
    async tearDown() {
      await processes.stopAll();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
  if (bus) {
    fx.bus = await fx.startBus();
    process.env.DBUS_SESSION_BUS_ADDRESS = fx.bus.address;
  }
  return fx;
}
