// The size label and the magnifier on the real X screen while a region is
// dragged out: the magnifier box beside the pointer with its crosshair,
// following the pointer, and the size label above the region; with DrawType
// 1 the box beside the region instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, rmSync, writeFileSync,
} from './lib.mjs';
import { screenShot, pixel, isNear, blend, dim } from './pixels.mjs';

const SCREEN = { width: 1280, height: 800 };
const C = [0x20, 0x40, 0xc0]; // the one window, all over the screen
const CROSS = [255, 125, 65];
const CROSS_ON_C = blend(CROSS, 150, C);
const INFO_ON_DIMMED = blend([0, 0, 0], 210, dim(C));

// Where the magnifier's parts lie, in X coordinates, for a box whose top
// left corner is (left, top): the zoom the top 88 of the box's 150, the
// crosshair at left + 72 and 44 under the top, the info area below.
function partsAt(left, top) {
  return {
    vertical: [left + 72, top + 30],
    horizontal: [left + 30, top + 44],
    zoom: [left + 40, top + 20],
    info: [left + 140, top + 88 + 47],
  };
}

// Beside the pointer at (px, py): left int(cx) + 5 (or int(cx) - 149 near
// the right edge), the top 25 points under the pointer.
const besidePointer = ([px, py]) => partsAt(px + 149 > SCREEN.width ? px - 149 : px + 5, py + 25);

// Beside the region of X corners (x0, y0), (x1, y1): left at the region's
// right edge (or 144 left of the region near the right screen edge), the
// bottom one point under the region's bottom.
function besideRegion([x0, y0], [x1, y1]) {
  const right = Math.max(x0, x1), left = Math.min(x0, x1);
  const yUp = SCREEN.height - Math.max(y0, y1);
  const boxLeft = right + 144 <= SCREEN.width ? right : Math.max(1, left - 144);
  return partsAt(boxLeft, SCREEN.height - (yUp - 1 + 150));
}

function showsMagnifier(shot, m) {
  return isNear(pixel(shot, ...m.vertical), CROSS_ON_C, 6)
    && isNear(pixel(shot, ...m.horizontal), CROSS_ON_C, 6)
    && isNear(pixel(shot, ...m.zoom), C, 2)
    && isNear(pixel(shot, ...m.info), INFO_ON_DIMMED, 6);
}

async function waitForShot(x, dir, pred, what) {
  let shot;
  await waitFor(() => { shot = screenShot(x, dir); return pred(shot); }, 10000, what);
  return shot;
}

// A capture over the one window with the pointer pressed at `press`.
async function pressed(x, dir, press, params = {}) {
  await sampleWindows(x, [{ x: 0, y: 0, w: SCREEN.width, h: SCREEN.height, color: '#2040c0', title: 'all' }]);
  xdotool(x, 'mousemove', ...press);
  const paramFile = join(dir, 'p.json');
  writeFileSync(paramFile, JSON.stringify(params));
  const run = runCapture(x, [launchArg({ paramFile, result: join(dir, 'r.json') })]);
  await waitFor(() => {
    try {
      const id = xdotool(x, 'search', '--onlyvisible', '--pid', run.proc.pid).split('\n')[0];
      return id !== '' && xdotool(x, 'getwindowfocus') === id;
    } catch { return false; }
  }, 10000, 'the capture window, shown and focused');
  xdotool(x, 'mousedown', 1);
  return run;
}

async function cancelled(x, run) {
  xdotool(x, 'mouseup', 1);
  xdotool(x, 'key', 'Escape');
  const { code } = await withTimeout(run.done, 10000, 'the capture to end');
  assert.equal(code, 2);
}

test('DrawType 1: the magnifier sits beside the region, left of it near the right edge', async () => {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    const press = [400, 300];
    const run = await pressed(x, dir, press, { DrawType: 1 });
    for (const at of [[700, 500], [1200, 400]]) {
      xdotool(x, 'mousemove', ...at);
      await waitForShot(x, dir, (s) => showsMagnifier(s, besideRegion(press, at)), `the magnifier beside the region to ${at}`);
    }
    await cancelled(x, run);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('while a region is dragged out, the magnifier follows the pointer and the size label sits above the region', async () => {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    const press = [400, 300];
    const run = await pressed(x, dir, press);
    for (const at of [[700, 500], [900, 200], [1200, 400]]) {
      // The size label: 70 x 20, its bottom 8 above the region, 2 right of its left edge.
      const left = Math.min(press[0], at[0]), top = Math.min(press[1], at[1]);
      const labelTop = top - 28, labelLeft = left + 2;
      const labelBox = (s) => isNear(pixel(s, labelLeft + 64, labelTop + 10), blend([0, 0, 0], 210, dim(C)), 6);
      xdotool(x, 'mousemove', ...at);
      // The screen is read in bands, so one shot can hold parts of two
      // frames: wait for a shot that shows this frame whole.
      const shot = await waitForShot(x, dir, (s) => showsMagnifier(s, besidePointer(at)) && labelBox(s),
        `the magnifier beside ${at} and the size label above the region`);
      // Nowhere else: the spot the box had at the pointer's first place.
      if (at[0] !== 700) assert.ok(!isNear(pixel(shot, ...besidePointer([700, 500]).vertical), CROSS_ON_C, 6));
      assert.ok(labelBox(shot), 'label box');
      assert.ok(isNear(pixel(shot, labelLeft + 64, labelTop - 4), dim(C), 3), 'dimmed screen above the label');
      let white = 0;
      for (let yy = labelTop + 2; yy < labelTop + 19; yy++)
        for (let xx = labelLeft + 4; xx < labelLeft + 60; xx++)
          if (pixel(shot, xx, yy).every((v) => v > 180)) white++;
      assert.ok(white >= 10, `white text in the label (${white} pixels)`);
    }
    await cancelled(x, run);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});
