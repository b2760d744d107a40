// Bad launch input through the real binary: request rectangles that are
// impossible or reach off the screen, and parameter files that are not
// regular files. Nothing is reported as finished without its image, no
// pixel that is not on the screen is made, and nothing hangs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, execSync } from 'node:child_process';
import { join } from 'node:path';
import {
  BIN, startX, stopX, sampleWindows, tempDir, launchArg, runCapture, withTimeout, readJson, rmSync, existsSync,
  writeFileSync,
} from './lib.mjs';

const PROBE = join(BIN, 'zc_probe');

let x, dir;
before(async () => {
  x = await startX({ width: 1280, height: 800 });
  dir = tempDir();
  await sampleWindows(x, [{ x: 0, y: 0, w: 1280, h: 800, color: '#00ff00', title: 'green' }]);
});
after(async () => { await stopX(x); rmSync(dir, { recursive: true, force: true }); });

// The size of the clipboard's JPEG.
function pastedSize() {
  const data = execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/jpeg', '-o'],
    { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  assert.deepEqual([...data.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  const file = join(dir, `paste-${Math.random()}.jpg`);
  writeFileSync(file, data);
  const { image } = JSON.parse(execFileSync(PROBE, ['--image', file, '0,0'],
    { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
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
