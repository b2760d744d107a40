// The program and the add-on as a user's system holds them: installed with
// `cmake --install` into a temporary prefix and run from there, then packaged
// with CPack, whose Debian package must name what they link and what they
// load at run time (Qt's plugins, fonts).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync, statSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import {
  BIN, startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, servingChildren, rmSync,
  writeFileSync,
} from '../e2e/lib.mjs';
import { startServer, connect, requestFrame } from '../e2e/serverlib.mjs';

const BUILD = realpathSync(process.env.ZC_BUILD_DIR);
const SOURCE = realpathSync(process.env.ZC_SOURCE_DIR);
const PROBE = join(BIN, 'zc_probe');
const MULTIARCH = execFileSync('dpkg-architecture', ['-qDEB_HOST_MULTIARCH'], { encoding: 'utf8' }).trim();
const ARCH = execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim();

// Everything that is installed, under the prefix.
const PROGRAM = 'bin/ZaveloCapture';
const ADDON = `lib/${MULTIARCH}/nodejs/KX_node_tools_win.node`;
const README = 'share/doc/zavelocapture/README.md';

let prefix, work;
// Every file the installed program and add-on loaded while they ran here.
const loaded = new Set();

before(() => {
  work = tempDir();
  prefix = join(work, 'prefix');
  execFileSync('cmake', ['--install', BUILD, '--prefix', prefix], { stdio: 'ignore' });
});
after(() => rmSync(work, { recursive: true, force: true }));

function filesUnder(root) {
  return readdirSync(root, { recursive: true }).filter((f) => !statSync(join(root, f)).isDirectory()).sort();
}

const inTrees = (file) => [SOURCE, BUILD].some((tree) => file === tree || file.startsWith(`${tree}/`));

// The files a running process has mapped: its libraries, plugins and fonts.
function mappedFiles(pid) {
  const files = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')
    .map((line) => line.split(/\s+/).slice(5).join(' ')).filter((f) => f.startsWith('/') && existsSync(f));
  return [...new Set(files)];
}

// The shared objects a run's dynamic loader set up, from its LD_DEBUG=libs
// files (one per process).
function initialisedObjects(logPrefix) {
  const logs = readdirSync(dirname(logPrefix)).filter((f) => f.startsWith(`${basename(logPrefix)}.`));
  return logs.flatMap((f) => [...readFileSync(join(dirname(logPrefix), f), 'utf8').matchAll(/calling init: (\/\S+)/g)]
    .map((m) => m[1]));
}

function record(files) {
  for (const f of files) {
    assert.ok(!inTrees(realpathSync(f)), `${f} lies in the source or build tree`);
    if (!realpathSync(f).startsWith(`${realpathSync(prefix)}/`)) loaded.add(f);
  }
}

function paste(x, target) {
  return execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { env: x.env });
}

function shownWindows(x, pid) {
  try {
    return xdotool(x, 'search', '--onlyvisible', '--pid', pid).split('\n').filter(Boolean).map(Number);
  } catch { return []; }
}

test('cmake --install puts the program, the add-on and the README in their places, and nothing else', () => {
  assert.deepEqual(filesUnder(prefix), [PROGRAM, ADDON, README].sort());
});

test('the installed binaries carry no run path and no path of the source or build tree', () => {
  for (const file of [PROGRAM, ADDON]) {
    const path = join(prefix, file);
    assert.doesNotMatch(execFileSync('readelf', ['-d', path], { encoding: 'utf8' }), /\((RPATH|RUNPATH)\)/, file);
    // What the program reads at run time; the debugging sections name the sources by design.
    const stripped = join(work, 'stripped');
    execFileSync('objcopy', ['--strip-debug', path, stripped]);
    const bytes = readFileSync(stripped, 'latin1');
    for (const tree of [SOURCE, BUILD]) assert.ok(!bytes.includes(tree), `${file} names ${tree}`);
  }
});

test('the installed program captures the whole screen: exit 1, the JPEG on the clipboard', async () => {
  const x = await startX({ width: 1280, height: 720 });
  try {
    await sampleWindows(x, [{ x: 100, y: 100, w: 400, h: 300, color: '#00ff00', title: 'green' }]);
    const log = join(work, 'ld-auto');
    const run = runCapture(x, [launchArg({ result: join(work, 'auto.json'), flag: 2 })],
      { program: join(prefix, PROGRAM), env: { LD_DEBUG: 'libs', LD_DEBUG_OUTPUT: log } });
    const { code } = await withTimeout(run.done, 15000, 'the automatic capture');
    assert.equal(code, 1);

    assert.match(paste(x, 'TARGETS').toString(), /^image\/jpeg$/m);
    const jpeg = join(work, 'paste.jpg');
    writeFileSync(jpeg, paste(x, 'image/jpeg'));
    assert.deepEqual([...readFileSync(jpeg).subarray(0, 3)], [0xff, 0xd8, 0xff]);
    const { image } = JSON.parse(execFileSync(PROBE, ['--image', jpeg, '300,250'],
      { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
    assert.deepEqual([image.width, image.height], [1280, 720]);
    assert.ok(image.pixels[0][1] > 200 && image.pixels[0][0] < 50, `the sample window is green: ${image.pixels[0]}`);

    const objects = initialisedObjects(log);
    assert.ok(objects.some((f) => f.endsWith('/platforms/libqminimal.so')), 'started on Qt\'s minimal platform');
    record(objects);
  } finally {
    await stopX(x);
  }
});

test('the installed server leaves its last image to a serving child it starts from the installed binary', async () => {
  const x = await startX({ width: 640, height: 480 });
  try {
    const s = await startServer(x, [], { program: join(prefix, PROGRAM) });
    const c = await connect(s.ports[0]);
    await c.next();
    c.ws.send(requestFrame({ CmdType: 0, AutoCaptureFlag: 2 }));
    const jpeg = Buffer.from(JSON.parse((await c.next()).slice(1)).Content, 'base64');
    await c.close();
    s.proc.kill('SIGTERM');
    assert.deepEqual(await withTimeout(s.done, 10000, 'the server to end'), { code: 0, signal: null });
    assert.ok(paste(x, 'image/jpeg').equals(jpeg), 'the last picture stays after the server');
    const children = servingChildren(x);
    assert.equal(children.length, 1);
    assert.equal(realpathSync(`/proc/${children[0]}/exe`), realpathSync(join(prefix, PROGRAM)));
    record(mappedFiles(children[0]));
  } finally {
    await stopX(x);
  }
});

test('the installed program shows the preparation panel and the capture window on Qt\'s X platform, with its fonts', async () => {
  const x = await startX({ width: 1280, height: 720 });
  try {
    for (const flag of [3, 0]) {
      const run = runCapture(x, [launchArg({ result: join(work, `shown${flag}.json`), flag })], { program: join(prefix, PROGRAM) });
      let id = 0;
      await waitFor(() => {
        [id] = shownWindows(x, run.proc.pid);
        return id && Number(xdotool(x, 'getwindowfocus')) === id;
      }, 15000, `the window of mode ${flag}, shown and key`);
      // The panel's texts ("Arial" and the Chinese button text) are laid out by now.
      if (flag === 3) await waitFor(() => mappedFiles(run.proc.pid).some((f) => f.startsWith('/usr/share/fonts/')), 10000, 'its fonts');
      const files = mappedFiles(run.proc.pid);
      assert.ok(files.some((f) => f.endsWith('/platforms/libqxcb.so')), 'started on Qt\'s X platform');
      record(files);
      xdotool(x, 'key', 'Escape');
      assert.equal((await withTimeout(run.done, 10000, 'the cancel')).code, 2);
    }
  } finally {
    await stopX(x);
  }
});

test('the installed add-on loads in node by its name and answers', async () => {
  const x = await startX();
  try {
    const script = `
      const { readFileSync } = require('node:fs');
      const mapped = () => new Set(readFileSync('/proc/self/maps', 'utf8').split('\\n').map((l) => l.split(/\\s+/)[5]).filter(Boolean));
      const before = mapped();
      const addon = require('KX_node_tools_win');
      const idle = addon.GetSystemIdleTime();
      console.log(JSON.stringify({ path: require.resolve('KX_node_tools_win'), keys: Object.keys(addon), idle,
        loaded: [...mapped()].filter((f) => !before.has(f) && f.startsWith('/')) }));`;
    const out = JSON.parse(execFileSync(process.execPath, ['-e', script],
      { env: { ...x.env, NODE_PATH: join(prefix, dirname(ADDON)) }, encoding: 'utf8' }));
    assert.equal(out.path, join(prefix, ADDON));
    assert.deepEqual(out.keys, ['GetSystemIdleTime', 'GetClipboardFilePaths', 'OpenURLWithSystem', 'OpenFileWithSystem', 'StartVNCServer']);
    // Milliseconds since the last input of this X server; -1 would mean no X server reached.
    assert.equal(typeof out.idle, 'number');
    assert.ok(out.idle >= 0, `idle time ${out.idle}`);
    assert.ok(out.loaded.includes(join(prefix, ADDON)));
    record(out.loaded.filter(existsSync));
  } finally {
    await stopX(x);
  }
});

// Package names of a Depends field, each group by its first alternative (what
// apt takes on a machine that has none of them).
function dependsField(text) {
  return text.split(',').map((group) => group.split('|')[0].trim().replace(/\s*\(.*\)$/, '').replace(/:any$/, ''));
}

// Everything apt installs for the packages, Recommends left out: first
// alternatives, a virtual package by its first provider.
function dependsClosure(roots) {
  const seen = new Set();
  let frontier = [...new Set(roots)];
  while (frontier.length) {
    const out = execFileSync('apt-cache', ['depends', '--no-recommends', '--no-suggests', '--no-conflicts', '--no-breaks',
      '--no-replaces', '--no-enhances', ...frontier], { encoding: 'utf8' });
    const listed = new Set(out.split('\n').filter((l) => /^\S/.test(l)).map((l) => l.trim()));
    for (const p of frontier) {
      assert.ok(listed.has(p), `no package ${p} in the archive`);
      seen.add(p);
    }
    const next = new Set();
    let afterBar = false, virtual = false;
    for (const line of out.split('\n')) {
      const dep = /^ {2}(\|)?(?:Pre)?Depends: (<)?([^<>\s]+)/.exec(line);
      if (dep) {
        const first = !afterBar;
        afterBar = Boolean(dep[1]);
        virtual = first && Boolean(dep[2]);
        if (first && !dep[2]) next.add(dep[3]);
        continue;
      }
      const provider = /^ {4}(\S+)/.exec(line);
      if (provider && virtual) { next.add(provider[1]); virtual = false; }
      if (/^\S/.test(line)) afterBar = virtual = false;
    }
    frontier = [...next].filter((p) => !seen.has(p));
  }
  return seen;
}

// The package that holds each file (by its path, or by the path /usr merging
// gave it); files no package holds are left out.
function owners(files) {
  const candidates = (f) => {
    const paths = [f, realpathSync(f)];
    return [...new Set(paths.flatMap((p) => [p, p.replace(/^\/usr\/lib\//, '/lib/'), p.replace(/^\/lib\//, '/usr/lib/')]))];
  };
  const all = [...new Set(files.flatMap(candidates))];
  const out = spawnSync('dpkg-query', ['-S', ...all], { encoding: 'utf8' }).stdout;
  const owner = new Map();
  for (const line of out.split('\n')) {
    const m = /^([^:]+(?::[a-z0-9]+)?(?:, [^:]+(?::[a-z0-9]+)?)*): (\/.*)$/.exec(line);
    if (m) owner.set(m[2], m[1].split(', ')[0].replace(/:[a-z0-9]+$/, ''));
  }
  return new Map(files.map((f) => [f, candidates(f).map((c) => owner.get(c)).find(Boolean)]).filter(([, o]) => o));
}

function resolveSoname(soname) {
  const line = execFileSync('ldconfig', ['-p'], { encoding: 'utf8' }).split('\n')
    .find((l) => l.trim().startsWith(`${soname} (`) && l.includes('x86-64'));
  assert.ok(line, `ldconfig knows ${soname}`);
  return line.split(' => ')[1].trim();
}

test('cpack makes zavelocapture_<version>_<arch>.deb holding the installed files, depending on all they link and load', () => {
  const out = join(work, 'deb');
  execFileSync('cpack', ['-G', 'DEB', '-B', out, '--config', join(BUILD, 'CPackConfig.cmake')], { stdio: 'ignore' });
  const debs = readdirSync(out).filter((f) => f.endsWith('.deb'));
  assert.deepEqual(debs, [`zavelocapture_${process.env.ZC_VERSION}_${ARCH}.deb`]);
  const deb = join(out, debs[0]);

  const field = (name) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();
  assert.deepEqual([field('Package'), field('Version'), field('Architecture'), field('Maintainer')],
    ['zavelocapture', process.env.ZC_VERSION, ARCH, process.env.ZC_DEB_MAINTAINER]);
  const contents = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' }).split('\n')
    .filter((l) => l.startsWith('-')).map((l) => l.split(/\s+/).pop()).sort();
  assert.deepEqual(contents, [PROGRAM, ADDON, README].map((f) => `./usr/${f}`).sort());

  // What each binary links, by the package that holds the library.
  const depends = dependsField(field('Depends'));
  for (const file of [PROGRAM, ADDON]) {
    const needed = [...execFileSync('readelf', ['-d', join(prefix, file)], { encoding: 'utf8' })
      .matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]);
    const libraries = owners(needed.map(resolveSoname));
    assert.equal(libraries.size, needed.length, `every library ${file} links has a package`);
    for (const [library, pkg] of libraries) assert.ok(depends.includes(pkg), `${file} links ${library} of ${pkg}`);
  }

  // What the runs above loaded: each from a package that `apt-get install`
  // of this one brings (its Depends and Recommends, and the Depends of
  // those), or that every Debian system has.
  assert.ok(loaded.size > 0);
  const essential = execFileSync('dpkg-query', ['-W', '-f', '${Package} ${Essential}\\n'], { encoding: 'utf8' })
    .split('\n').filter((l) => l.endsWith(' yes')).map((l) => l.split(' ')[0]);
  const closure = dependsClosure([...depends, ...dependsField(field('Recommends')), ...essential]);
  const missing = [...owners([...loaded])].filter(([, pkg]) => !closure.has(pkg)).map(([f, pkg]) => `${f} (${pkg})`);
  assert.deepEqual(missing, [], 'loaded from packages that installing this one does not bring');

  // And apt finds all of it in the archive, at the versions asked for.
  const plan = spawnSync('apt-get', ['--simulate', 'install', deb], { encoding: 'utf8' });
  assert.equal(plan.status, 0, plan.stderr);
  assert.match(plan.stdout, /^Inst zavelocapture /m);
});
