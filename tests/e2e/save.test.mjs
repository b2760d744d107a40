// Saving through the save panel where the file cannot be written: the
// reason is logged and shown in an alert, nothing is reported, and the
// capture comes back so that the user can save elsewhere or finish. And a
// process killed in the middle of writing a file leaves nothing beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { xdotool, waitFor, sleep, withTimeout } from './lib.mjs';
import { withAnnotationScreen, assertNear } from './annotation.mjs';

const SCREEN = { width: 1280, height: 800 };
const BACKGROUND = [48, 112, 176];
const WINDOWS = [{ x: 0, y: 0, w: 1280, h: 800, color: '#3070b0', title: 'background' }];
const root = process.getuid() === 0;

// The visible windows of the capture's process.
function ownWindows(a) {
  try { return xdotool(a.x, 'search', '--onlyvisible', '--pid', a.run.proc.pid).split('\n').filter(Boolean); } catch { return []; }
}
function focused(a) {
  try { return xdotool(a.x, 'getwindowfocus'); } catch { return ''; }
}

// A file system of our own (root only), unmounted however the test ends.
function mountTmpfs(at, options) {
  mkdirSync(at, { recursive: true });
  execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', at], { stdio: 'ignore' });
  return () => { try { execFileSync('umount', ['-l', at], { stdio: 'ignore' }); } catch {} };
}

// Places whose file cannot be written, each with the reason the log and
// the alert give. `make` returns the name to type (".png" is appended) and
// an undo.
const FAULTS = [
  {
    name: 'a full folder',
    skip: !root && 'mounting a small file system of our own needs root',
    make: (dir) => {
      const disk = join(dir, 'full');
      const undo = mountTmpfs(disk, 'size=64k');
      try { execFileSync('dd', ['if=/dev/zero', `of=${join(disk, 'filler')}`, 'bs=4k'], { stdio: 'ignore' }); } catch {}
      return { folder: disk, name: join(disk, 'shot'), undo };
    },
    reason: 'No space left on device',
  },
  {
    // To root every folder is writable: a read-only file system then.
    name: 'a read-only folder',
    make: (dir) => {
      const folder = join(dir, 'readonly');
      if (root) return { folder, name: join(folder, 'shot'), undo: mountTmpfs(folder, 'ro,size=64k') };
      mkdirSync(folder);
      chmodSync(folder, 0o555);
      return { folder, name: join(folder, 'shot'), undo: () => chmodSync(folder, 0o755) };
    },
    reason: root ? 'Read-only file system' : 'Permission denied',
  },
  {
    name: 'a missing folder',
    make: (dir) => ({ folder: dir, name: join(dir, 'missing', 'shot') }),
    reason: 'No such file or directory',
  },
  {
    name: 'a folder at the path',
    make: (dir) => { mkdirSync(join(dir, 'taken.png')); return { folder: dir, name: join(dir, 'taken') }; },
    reason: 'not a regular file',
    still: (dir) => statSync(join(dir, 'taken.png')).isDirectory(),
  },
  {
    name: 'a FIFO at the path',
    make: (dir) => { execFileSync('mkfifo', [join(dir, 'pipe.png')]); return { folder: dir, name: join(dir, 'pipe') }; },
    reason: 'not a regular file',
    still: (dir) => statSync(join(dir, 'pipe.png')).isFIFO(),
    thenFinish: true,
  },
];

test('a save that cannot be written says why and gives the capture back', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    for (const f of FAULTS) {
      await t.test(f.name, { skip: f.skip }, async () => {
        const place = join(dir, f.name.replace(/\W+/g, '_'));
        mkdirSync(place);
        const { folder, name, undo } = f.make(place);
        try {
          const before = readdirSync(folder).sort();
          await a.start();
          await a.chooseRegion([400, 300], [1000, 700]);
          const panel = await a.saveAs(name);
          await waitFor(() => a.run.stderrText().includes('save failed:'), 10000, 'the log line');
          const failed = a.run.stderrText().split('\n').find((l) => l.startsWith('save failed:'));
          assert.ok(failed.includes(f.reason), failed);
          // The alert takes the keyboard; the capture is still running.
          await waitFor(() => {
            const w = focused(a);
            return w !== a.id && w !== panel && ownWindows(a).includes(w);
          }, 10000, 'the alert');
          assert.equal(a.run.proc.exitCode, null, 'no report of a save');
          assert.deepEqual(readdirSync(folder).sort(), before, 'nothing written, no temporary file');
          if (f.still) assert.ok(f.still(place), 'what stood at the path stands');
          await sleep(200);
          xdotool(x, 'key', 'Return');
          await waitFor(() => focused(a) === a.id, 10000, 'the capture window back with the keyboard');
          if (f.thenFinish) {
            const { code, result } = await a.end('finish');
            assert.equal(code, 1);
            assert.deepEqual([result.Type, result.Width, result.Height], [1, 600, 400]);
            assertNear(a.pasted().atScreen([700, 500]), BACKGROUND, 'the clipboard holds the region');
            return;
          }
          // Another place: saved, and only now the capture ends with 3.
          const good = join(place, 'good');
          await a.saveAs(good);
          const { code, result } = await a.ended();
          assert.equal(code, 3);
          assert.deepEqual([result.Type, result.Width, result.Height], [3, 600, 400]);
          assert.deepEqual([...readFileSync(`${good}.png`).subarray(0, 3)], [0xff, 0xd8, 0xff], 'JPEG data');
          assertNear(a.imageOfRegion(`${good}.png`).atScreen([700, 500]), BACKGROUND, 'the saved region');
          assert.equal(a.run.stderrText().split('\n').filter((l) => l.startsWith('save failed:')).length, 1);
        } finally {
          if (undo) undo();
        }
      });
    }
  });
});

// The file size limit of the running capture makes its next large write
// fail with SIGXFSZ, which ends the process in the middle of that write,
// as a kill -9 would. Nothing but the old file may stay in the folder. The
// saved picture is written before the clipboard's copy of it.
test('a capture killed while it writes its file leaves nothing beside it', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    const cases = [
      { name: 'the saved picture', end: async (folder) => { await a.saveAs(join(folder, 'shot')); }, limit: 2048 },
      // A cancel writes only the result file (a finish writes the clipboard's
      // copy first, which is as large as the picture).
      { name: 'the result file', end: async () => { xdotool(a.x, 'key', 'Escape'); }, limit: 64 },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        for (let round = 0; round < 3; round++) {
          const folder = join(dir, `killed-${c.limit}-${round}`);
          mkdirSync(folder);
          writeFileSync(join(folder, 'shot.png'), 'old');
          // The result file goes to the same folder.
          a.dir = folder;
          await a.start();
          a.dir = dir;
          await a.chooseRegion([100, 100], [1200, 760]);
          execFileSync('prlimit', ['--pid', String(a.run.proc.pid), `--fsize=${c.limit}`, '--core=0']);
          await c.end(folder);
          const { code, signal } = await withTimeout(a.run.done, 15000, 'the capture to end');
          assert.deepEqual([code, signal], [null, 'SIGXFSZ'], 'ended in the middle of a write');
          assert.deepEqual(readdirSync(folder).sort(), ['shot.png'], 'no temporary file');
          assert.equal(readFileSync(join(folder, 'shot.png'), 'utf8'), 'old');
        }
      });
    }
  });
});
