// The automatic modes through the real binary: the region (or the whole
// screen under the pointer) goes to the clipboard as JPEG and to the result
// file, and the capture window is never mapped.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, readJson, rmSync,
} from './lib.mjs';
import { clipboardJpegFile, probeImage } from './pixels.mjs';

// The clipboard's JPEG, read by another client after our process has ended.
function pasteJpeg(x, dir) {
  const targets = execFileSync('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], { env: x.env, encoding: 'utf8' });
  assert.match(targets, /image\/jpeg/);
  assert.match(targets, /image\/png/);
  return clipboardJpegFile(x, dir);
}

function near(actual, expected, tolerance = 24) {
  assert.ok(actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance), `${actual} is not near ${expected}`);
}

// Counts maps of override-redirect windows (our capture window is one) while
// `fn` runs. A window of our own, mapped anew until xev reports it, marks
// where xev has begun to report; mapped once more after `fn`, up to where
// it has reported.
async function countOverrideMaps(x, fn) {
  const [marker] = await sampleWindows(x, [{ x: 0, y: 0, w: 1, h: 1, color: '#000000', title: 'marker' }]);
  const xev = spawn('xev', ['-root', '-event', 'substructure'], { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  xev.stdout.on('data', (d) => { out += d; });
  const mapped = new RegExp(`MapNotify event[^\\n]*\\n[^\\n]*window 0x${marker.toString(16)},`, 'g');
  const markerMapped = async (what) => {
    const seen = (out.match(mapped) ?? []).length;
    await waitFor(() => {
      if ((out.match(mapped) ?? []).length > seen) return true;
      xdotool(x, 'windowunmap', '--sync', marker);
      xdotool(x, 'windowmap', '--sync', marker);
      return false;
    }, 10000, `xev to report the marker's map ${what}`);
    return out.length;
  };
  let from, to;
  try {
    from = await markerMapped('before');
    await fn();
    to = await markerMapped('after');
  } finally {
    xev.kill();
  }
  return (out.slice(from, to).match(/MapNotify event[^\n]*\n[^\n]*override YES/g) ?? []).length;
}

const RED = [255, 0, 0], BLUE = [0, 0, 255], GREEN = [0, 255, 0];

test('AutoCaptureFlag 1: the given rectangle, finished at once', async () => {
  const x = await startX({ width: 1920, height: 1080 });
  const dir = tempDir();
  try {
    await sampleWindows(x, [
      { x: 0, y: 0, w: 60, h: 200, color: '#ff0000', title: 'left' },
      { x: 60, y: 0, w: 200, h: 200, color: '#0000ff', title: 'right' },
    ]);
    const result = join(dir, 'r.json');
    let code;
    const maps = await countOverrideMaps(x, async () => {
      const run = runCapture(x, [launchArg({ result, flag: 1, x: 10, y: 20, w: 100, h: 50 })]);
      ({ code } = await withTimeout(run.done, 10000, 'exit'));
    });
    assert.equal(code, 1);
    assert.equal(maps, 0, 'the capture window was mapped');
    const r = readJson(result);
    assert.deepEqual([r.Type, r.x, r.y, r.Width, r.Height, r.ExtInfo.btnname], [1, 10, 20, 100, 50, 'finish']);
    const img = probeImage(x, pasteJpeg(x, dir), [[2, 2], [45, 25], [55, 25], [97, 47]]);
    assert.deepEqual([img.width, img.height], [100, 50]);
    near(img.pixels[0], RED);
    near(img.pixels[1], RED);
    near(img.pixels[2], BLUE);
    near(img.pixels[3], BLUE);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});

const screens = [
  {
    name: 'one screen', x: { width: 1920, height: 1080 }, pointer: [500, 500],
    window: { x: 100, y: 100, w: 200, h: 100, color: '#00ff00' }, expect: { w: 1920, h: 1080, pixel: [150, 150], color: GREEN },
  },
  {
    name: 'the second of two monitors',
    x: { width: 3360, height: 1080, monitors: [{ x: 0, y: 0, w: 1440, h: 900 }, { x: 1440, y: 0, w: 1920, h: 1080 }] },
    pointer: [2500, 700], window: { x: 2000, y: 500, w: 100, h: 100, color: '#0000ff' },
    expect: { w: 1920, h: 1080, pixel: [600, 550], color: BLUE },
  },
  {
    name: 'scale 2', x: { width: 1920, height: 1080 }, env: { QT_SCALE_FACTOR: '2' }, pointer: [500, 500],
    window: { x: 200, y: 200, w: 100, h: 100, color: '#ff0000' },
    expect: { w: 960, h: 540, jpeg: [1920, 1080], pixel: [250, 250], color: RED },
  },
];

for (const s of screens) {
  test(`AutoCaptureFlag 2: the whole screen under the pointer (${s.name})`, async () => {
    const x = await startX(s.x);
    const dir = tempDir();
    try {
      await sampleWindows(x, [{ ...s.window, title: 'sample' }]);
      xdotool(x, 'mousemove', ...s.pointer);
      const result = join(dir, 'r.json');
      const run = runCapture(x, [launchArg({ result, flag: 2 })], { env: s.env ?? {} });
      const { code } = await withTimeout(run.done, 10000, 'exit');
      assert.equal(code, 1);
      const r = readJson(result);
      assert.deepEqual([r.Type, r.x, r.y, r.Width, r.Height], [1, 0, 0, s.expect.w, s.expect.h]);
      const img = probeImage(x, pasteJpeg(x, dir), [s.expect.pixel]);
      assert.deepEqual([img.width, img.height], s.expect.jpeg ?? [s.expect.w, s.expect.h]);
      near(img.pixels[0], s.expect.color);
    } finally {
      await stopX(x);
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
