// What the shared add-on tests need, on Windows (run under wine): the real
// Win32 clipboard filled by a helper of ours, the real service control
// manager, and a test installer of ours.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const readJsonLines = (file) =>
  fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];

const STOPPED_SERVICE = 'KxStoppedService';

// An argument for the stand-in host: a string as the hex of its UTF-8 bytes
// (so that any text survives the command line), or a boolean, number, null or
// undefined.
const hostArg = (a) => (typeof a === 'string' ? `x:${Buffer.from(a, 'utf8').toString('hex')}`
  : typeof a === 'boolean' ? `b:${a ? 1 : 0}` : typeof a === 'number' ? `n:${a}` : a === null ? 'null' : 'u');

export async function setUp() {
  const addonPath = process.env.KX_ADDON;
  const helpers = process.env.KX_HELPERS;
  if (!addonPath || !helpers) throw new Error('KX_ADDON and KX_HELPERS name the add-on and the test helpers');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-addon-'));
  const helper = (name) => path.join(helpers, name);
  // A service that exists and is stopped (its program does not even exist).
  const sc = (...args) => spawnSync('sc', args, { encoding: 'utf8', timeout: 60000 });
  sc('delete', STOPPED_SERVICE);
  const created = sc('create', STOPPED_SERVICE, 'binpath=', 'C:\\windows\\kx-no-such-program.exe');
  if (created.status !== 0) throw new Error(`sc create: ${created.stdout}${created.stderr}`);
  return {
    platform: 'win32',
    addonPath,
    helpers,
    dir,
    samplePaths: {
      ascii: 'C:\\Users\\user\\Documents\\report 2024.txt',
      nonAscii: 'C:\\Users\\user\\Grüße – naïve café\\文件 ñ.txt',
      emoji: 'C:\\Users\\user\\😀 smile\\🎉 party 👩‍👩‍👧.png',
    },
    // Wine's service manager runs PlugPlay.
    runningServices: ['PlugPlay'],
    stoppedServices: [STOPPED_SERVICE, 'KxNoSuchService'],
    setClipboardFiles(paths) {
      const list = path.join(dir, 'clipboard-files.txt');
      fs.writeFileSync(list, paths.join('\n'));
      execFileSync(helper('kx-set-clipboard-files.exe'), ['--list', list], { encoding: 'utf8', timeout: 30000 });
    },
    setClipboardText: (text) => execFileSync(helper('kx-set-clipboard-files.exe'), ['text', text], { encoding: 'utf8', timeout: 30000 }),
    newInstaller() {
      const instDir = fs.mkdtempSync(path.join(dir, 'installer ü 😀-'));  // the path crosses as UTF-16 too
      const exe = path.join(instDir, 'kx-test-installer.exe');
      fs.copyFileSync(helper('kx-test-installer.exe'), exe);
      return { path: exe, dir: instDir, log: () => readJsonLines(path.join(instDir, 'installer-log.jsonl')) };
    },
    // What one call asks the shell to open (file, then parameters if any):
    // the add-on runs in the stand-in host, whose recorder takes the place of
    // ShellExecuteW, so nothing is really opened.
    async opened(_addon, fn, ...args) {
      const { status, report, stderr } = this.fakeHost(['--record-shell', '--call', fn, ...args.flatMap((a) => ['--arg', hostArg(a)])]);
      if (status !== 0) throw new Error(`kx-fake-host: ${status} ${stderr}`);
      return report.shell.map((c) => {
        if (c.verb !== 'open' || c.show !== 1 || c.directory) throw new Error(`unexpected shell call ${JSON.stringify(c)}`);
        return c.parameters ? `${c.file} ${c.parameters}` : c.file;
      });
    },
    // What one StartVNCServer call runs (the file and the parameters of each
    // elevated run, in order) and its result: the add-on runs in the stand-in
    // host, whose recorder takes the place of ShellExecuteExW, so that nothing
    // really runs and a run that Windows would hand to another program (a
    // folder to Explorer) cannot hold the test.
    installerRuns(_addon, installerPath, service, { cwd } = {}) {
      const { status, report, stderr } = this.fakeHost(
        ['--record-shell', '--call', 'StartVNCServer', '--arg', hostArg(installerPath), '--arg', hostArg(service)], { cwd });
      if (status !== 0) throw new Error(`kx-fake-host: ${status} ${stderr}`);
      return {
        result: report.result.value,
        runs: report.shellRuns.map((r) => {
          if (r.verb !== 'runas' || r.mask !== 0x40 || r.show !== 10 || r.window || r.directory) throw new Error(`unexpected run ${JSON.stringify(r)}`);
          return { file: r.file, parameters: r.parameters };
        }),
      };
    },
    // Paths beside the installer that name no program Windows would start
    // itself, as [what, path]: the shell would open each with some other program.
    notPrograms(installer) {
      const at = (name) => path.join(installer.dir, name);
      fs.mkdirSync(at('kx-folder.exe'));
      fs.copyFileSync(installer.path, at('kx-test-installer.txt'));
      fs.copyFileSync(installer.path, at('kx-test-installer'));
      fs.writeFileSync(at('kx-not-a-program.exe'), 'not a program\r\n');
      return [
        ['a folder named like a program', at('kx-folder.exe')],
        ['the installer under a document\'s name', at('kx-test-installer.txt')],
        ['the installer without its extension', at('kx-test-installer')],
        ['a text file named like a program', at('kx-not-a-program.exe')],
      ];
    },
    entryPoints() {
      const run = spawnSync(helper('kx-entry-points.exe'), [addonPath], { encoding: 'utf8', timeout: 30000 });
      if (run.status !== 0) throw new Error(`kx-entry-points: ${run.stderr}`);
      return JSON.parse(run.stdout);
    },
    fakeHost(args, { cwd = helpers } = {}) {
      const run = spawnSync(helper('kx-fake-host.exe'), [addonPath, ...args], { encoding: 'utf8', timeout: 30000, cwd });
      return { status: run.status, report: run.stdout ? JSON.parse(run.stdout) : null, stderr: run.stderr };
    },
    async tearDown() {
      sc('delete', STOPPED_SERVICE);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
