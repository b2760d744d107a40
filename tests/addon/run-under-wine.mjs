// Runs the shared add-on tests with the Windows node.exe under wine, against
// the Windows build of the add-on. Exit status: that of the tests; 77 (CTest
// skip) only when wine itself is not installed.
//
// node run-under-wine.mjs --node-exe N --addon A --helpers DIR --tests DIR --work DIR
// node run-under-wine.mjs --node-exe N --addon A --helpers DIR --work DIR --script S [ARGS...]
//   (runs the script S instead, as the benchmarks do, with ARGS after it)
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values: opt, positionals } = parseArgs({
  options: {
    'node-exe': { type: 'string' }, addon: { type: 'string' }, helpers: { type: 'string' },
    tests: { type: 'string' }, work: { type: 'string' }, timeout: { type: 'string', default: '150' },
    script: { type: 'string' },
  },
  allowPositionals: true,
});

const onPath = (name) => (process.env.PATH || '').split(':').some((d) => d && fs.existsSync(path.join(d, name)));
if (!onPath('wine')) {
  console.log('wine is not installed: the Windows build is not tested here');
  process.exit(77);
}
for (const [what, file] of [['node.exe', opt['node-exe']], ['Windows add-on', opt.addon], ['helpers', opt.helpers]]) {
  if (!file || !fs.existsSync(file)) {
    console.error(`missing ${what}: ${file} (run scripts/install-deps and build first)`);
    process.exit(1);
  }
}

const work = path.resolve(opt.work);
fs.mkdirSync(work, { recursive: true });
const prefix = path.join(work, 'prefix');
const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEARCH: 'win64',
  // No Mono or Gecko installers, no windows on anybody's display.
  WINEDLLOVERRIDES: 'mscoree=;mshtml=' };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
const windowsPath = (p) => 'Z:' + path.resolve(p).replace(/\//g, '\\');

function run(command, args, { timeoutSeconds, stdout = 'ignore', stderr = 'ignore', extraEnv = {} } = {}) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env: { ...env, ...extraEnv }, stdio: ['ignore', stdout, stderr] });
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; child.kill('SIGKILL'); }, timeoutSeconds * 1000);
    child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal, timedOut }); });
    child.on('error', (error) => { clearTimeout(timer); resolve({ code: -1, error, timedOut }); });
  });
}

// Ends what is left of wine in our prefix (and only there).
const stopWine = () => spawnSync('wineserver', ['-k'], { env, timeout: 30000, stdio: 'ignore' });

// A fresh prefix reports Windows 7, which node.exe 20 refuses: make it 10.
const ready = path.join(work, 'prefix-ready');
if (!fs.existsSync(ready)) {
  fs.rmSync(prefix, { recursive: true, force: true });
  const boot = await run('wine', ['wineboot', '--init'], { timeoutSeconds: 100 });
  const version = await run('wine', ['reg', 'add', 'HKCU\\Software\\Wine', '/v', 'Version', '/d', 'win10', '/f'], { timeoutSeconds: 30 });
  stopWine();
  if (boot.code !== 0 || version.code !== 0) {
    console.error(`could not prepare the wine prefix (wineboot ${boot.code}${boot.timedOut ? ', timed out' : ''}, reg ${version.code})`);
    process.exit(1);
  }
  fs.writeFileSync(ready, 'win10\n');
}

// node.exe cannot write to a Unix pipe under wine: its output goes to files.
const outFile = path.join(work, 'node-stdout.txt');
const errFile = path.join(work, 'node-stderr.txt');
const out = fs.openSync(outFile, 'w');
const err = fs.openSync(errFile, 'w');
const nodeArgs = opt.script ? [windowsPath(opt.script), ...positionals]
  : ['--test-reporter=spec', windowsPath(path.join(opt.tests, 'addon.test.mjs'))];
const result = await run('wine', [opt['node-exe'], ...nodeArgs], {
  timeoutSeconds: Number(opt.timeout), stdout: out, stderr: err,
  extraEnv: { KX_ADDON: windowsPath(opt.addon), KX_HELPERS: windowsPath(opt.helpers) },
});
fs.closeSync(out);
fs.closeSync(err);
stopWine();

process.stdout.write(fs.readFileSync(outFile, 'utf8'));
const errors = fs.readFileSync(errFile, 'utf8');
if (errors.trim()) process.stderr.write(errors);
if (result.timedOut) {
  console.error(`node.exe did not finish within ${opt.timeout} s`);
  process.exit(1);
}
process.exit(result.code ?? 1);
