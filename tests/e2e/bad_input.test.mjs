// Bad launch input through the real binary: request rectangles that are
// impossible or reach off the screen, parameter files that are not regular
// files, and result paths that must not be destroyed. Nothing is reported
// as finished without its image, no pixel that is not on the screen is
// made, and nothing hangs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, execSync, spawn } from 'node:child_process';
import { chmodSync, chownSync, copyFileSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import {
  CAPTURE, startX, stopX, sampleWindows, tempDir, launchArg, runCapture, withTimeout, readJson, rmSync, existsSync,
  writeFileSync, skipUnlessRequired,
} from './lib.mjs';
import { clipboardJpegFile, probeImage } from './pixels.mjs';

let x, dir;
before(async () => {
  x = await startX({ width: 1280, height: 800 });
  dir = tempDir();
  await sampleWindows(x, [{ x: 0, y: 0, w: 1280, h: 800, color: '#00ff00', title: 'green' }]);
});
after(async () => { await stopX(x); rmSync(dir, { recursive: true, force: true }); });

// The size of the clipboard's JPEG.
function pastedSize() {
  const image = probeImage(x, clipboardJpegFile(x, dir));
  return [image.width, image.height];
}

const big = 2147483647;
const rectangles = [
  { name: 'negative width', r: [10, 20, -5, 50], code: 2, reported: [0, 0, 0, 0] },
  { name: 'negative height', r: [10, 20, 100, -5], code: 2, reported: [0, 0, 0, 0] },
  { name: 'x and width INT_MAX', r: [big, 20, big, 50], code: 2, reported: [0, 0, 0, 0] },
  { name: 'width INT_MAX', r: [10, 20, big, 50], code: 1, reported: [10, 20, 1270, 50] },
  { name: '20000 x 20000', r: [0, 0, 20000, 20000], code: 1, reported: [0, 0, 1280, 800] },
  { name: '0 x 0 at (10, 10)', r: [10, 10, 0, 0], code: 1, reported: [10, 10, 1, 1] },
];

for (const c of rectangles) {
  test(`AutoCaptureFlag 1 with ${c.name}`, async () => {
    // A marker on the clipboard: a cancel must leave it there.
    execSync('printf marker | xclip -selection clipboard -i', { env: x.env, stdio: 'ignore' });
    const result = join(dir, `r-${Math.random()}.json`);
    const [rx, ry, rw, rh] = c.r;
    const run = runCapture(x, [launchArg({ result, flag: 1, x: rx, y: ry, w: rw, h: rh })]);
    const { code } = await withTimeout(run.done, 15000, 'exit');
    assert.equal(code, c.code);
    const r = readJson(result);
    assert.deepEqual([r.Type, r.x, r.y, r.Width, r.Height], [c.code, ...c.reported]);
    if (c.code === 1) {
      assert.deepEqual(pastedSize(), c.reported.slice(2));
    } else {
      const text = execFileSync('xclip', ['-selection', 'clipboard', '-o'], { env: x.env, encoding: 'utf8' });
      assert.equal(text, 'marker', 'a cancel leaves the clipboard alone');
      assert.match(run.stderrText(), /no image/);
    }
  });
}

const files = [
  { name: 'a FIFO without a writer', make: () => { const p = join(dir, 'fifo'); execFileSync('mkfifo', [p]); return p; } },
  { name: '/dev/zero', make: () => '/dev/zero' },
  { name: '/dev/urandom', make: () => '/dev/urandom' },
];

for (const f of files) {
  test(`a parameter file that is ${f.name} is not read`, async () => {
    const paramFile = f.make();
    const result = join(dir, `r-${Math.random()}.json`);
    const run = runCapture(x, [launchArg({ paramFile, result, flag: 2 })]);
    const { code } = await withTimeout(run.done, 15000, 'exit');
    assert.equal(code, 1);
    assert.ok(existsSync(result));
    assert.match(run.stderrText(), /parameter file not read: not a regular file/);
  });
}

// Result paths the host may name: each capture finishes (status 1) and the
// path is either replaced whole by the new result or, where that would
// destroy something, left as it was with "save failed:" and its reason.
const unprivileged = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : null;

// Whether a user of no group of ours may run the binary: every folder on
// its way open to others.
function othersMayRun(file) {
  for (let p = file; p !== dirname(p); p = dirname(p))
    if ((statSync(p).mode & 0o001) === 0) return false;
  return true;
}
const resultPaths = [
  {
    name: 'a 255-character name, written and then replaced',
    make: (d) => join(d, `${'n'.repeat(250)}.json`),
    runs: 2, saved: true,
  },
  {
    name: 'a FIFO', make: (d) => { const p = join(d, 'fifo'); execFileSync('mkfifo', [p]); return p; },
    saved: false, kind: (s) => s.isFIFO(),
  },
  {
    // A twin of /dev/null of our own, where we may make one.
    name: 'a character device',
    make: (d) => { const p = join(d, 'null'); execFileSync('mknod', [p, 'c', '1', '3']); return p; },
    optional: true, saved: false, kind: (s) => s.isCharacterDevice(),
  },
  {
    // To root every file is writable: run as nobody then.
    name: 'a read-only file in a writable folder',
    make: (d) => {
      const p = join(d, 'r.json');
      writeFileSync(p, 'old');
      chmodSync(p, 0o444);
      if (unprivileged) { chownSync(d, unprivileged.uid, unprivileged.gid); chownSync(p, unprivileged.uid, unprivileged.gid); }
      return p;
    },
    asUser: unprivileged, saved: true, mode: 0o444,
  },
  {
    // A small file system of our own, filled to the last byte.
    name: 'a full disk',
    make: (d) => {
      const disk = join(d, 'disk');
      mkdirSync(disk);
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', disk], { stdio: 'ignore' });
      const p = join(disk, 'r.json');
      writeFileSync(p, 'old');
      try { execFileSync('dd', ['if=/dev/zero', `of=${join(disk, 'filler')}`, 'bs=4k'], { stdio: 'ignore' }); } catch {}
      return p;
    },
    optional: true,
    undo: (d) => execFileSync('umount', ['-l', join(d, 'disk')], { stdio: 'ignore' }),
    saved: false, reason: 'No space left on device', old: 'old',
  },
];

for (const c of resultPaths) {
  test(`a result path that is ${c.name}`, async (t) => {
    // A folder of its own that an unprivileged user can reach.
    const own = tempDir();
    chmodSync(own, 0o755);
    try {
      // Where the build lies out of an unprivileged user's reach, a copy
      // of the binary beside the result runs.
      let binary = CAPTURE;
      if (c.asUser && !othersMayRun(CAPTURE)) {
        binary = join(own, 'ZaveloCapture');
        copyFileSync(CAPTURE, binary);
        chmodSync(binary, 0o755);
      }
      let path;
      try {
        path = c.make(own);
      } catch (e) {
        // Making a device node or mounting a file system needs privileges.
        if (!c.optional) throw e;
        skipUnlessRequired(t, `cannot be made here: ${e.message.split('\n')[0]}`);
        return;
      }
      const folder = dirname(path);
      const before = readdirSync(folder).sort();
      let last = 0;
      for (let i = 0; i < (c.runs ?? 1); i++) {
        const opts = c.asUser ? { ...c.asUser, env: { ...x.env, HOME: own } } : { env: x.env };
        const proc = spawn(binary, [launchArg({ result: path, flag: 2 })], { ...opts, stdio: ['ignore', 'ignore', 'pipe'] });
        x.pids.push(proc.pid);
        let stderr = '';
        proc.stderr.on('data', (d) => { stderr += d; });
        const code = await withTimeout(new Promise((resolve) => proc.on('exit', resolve)), 15000, 'exit');
        assert.equal(code, 1, stderr);
        const lines = stderr.split('\n');
        if (c.saved) {
          assert.ok(lines.includes('save success.'), stderr);
          const r = readJson(path);
          assert.equal(r.Type, 1);
          assert.ok(r.FinishTime > last, 'a new result each run');
          last = r.FinishTime;
          if (c.mode !== undefined) assert.equal(statSync(path).mode & 0o7777, c.mode, 'the file keeps its permissions');
        } else {
          assert.ok(!lines.includes('save success.'), stderr);
          const failed = lines.find((l) => l.startsWith('save failed:'));
          assert.ok(failed && failed.length > 'save failed:'.length, stderr);
          if (c.reason) assert.ok(failed.includes(c.reason), failed);
          if (c.kind) assert.ok(c.kind(statSync(path)), 'the path is what it was');
          if (c.old !== undefined) assert.equal(readFileSync(path, 'utf8'), c.old);
        }
        // No temporary file is left beside it.
        assert.deepEqual(readdirSync(folder).sort(), c.saved ? [...new Set([...before, basename(path)])].sort() : before);
      }
    } finally {
      if (c.undo) { try { c.undo(own); } catch {} }
      rmSync(own, { recursive: true, force: true });
    }
  });
}
