// The size label and the magnifier on the real X screen while a region is
// dragged out: the magnifier box beside the pointer with its crosshair,
// following the pointer, and the size label above the region; with DrawType
// 1 the box beside the region instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  BIN, startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, rmSync, writeFileSync,
  shownAndFocused,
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

// A capture over the one window (and the windows given above it) with the
// pointer pressed at `press`.
async function pressed(x, dir, press, params = {}, above = []) {
  await sampleWindows(x, [{ x: 0, y: 0, w: SCREEN.width, h: SCREEN.height, color: '#2040c0', title: 'all' }, ...above]);
  xdotool(x, 'mousemove', ...press);
  const paramFile = join(dir, 'p.json');
  writeFileSync(paramFile, JSON.stringify(params));
  const run = runCapture(x, [launchArg({ paramFile, result: join(dir, 'r.json') })]);
  await shownAndFocused(x, run.proc.pid);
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

// The readout's texts as Arial 12 draws them: the ink of the text set in
// white, rows of "0" and "1" from its top-left ink pixel.
const TEXTPROBE = join(BIN, 'zc_textprobe');
const drawn = new Map();
function inkOfText(x, text) {
  if (!drawn.has(text))
    drawn.set(text, JSON.parse(execFileSync(TEXTPROBE, ['--draw', text, '--px', '12'], { env: x.env, encoding: 'utf8' })).draw);
  return drawn.get(text);
}

// The white lines of text inside a box of the screen (X pixels), top to
// bottom, each as its ink from its top-left ink pixel.
function textLines(shot, [bx, by, bw, bh]) {
  const white = (px, py) => {
    const [r, g, b] = pixel(shot, px, py);
    return (r * 11 + g * 16 + b * 5) / 32 > 128 && b > 128;
  };
  const rows = [];
  for (let py = by; py < by + bh; py++) {
    let any = false;
    for (let px = bx; px < bx + bw && !any; px++) any = white(px, py);
    rows.push(any);
  }
  const lines = [];
  for (let i = 0; i < rows.length; i++) {
    if (!rows[i] || (i > 0 && rows[i - 1])) continue;
    let end = i;
    while (end + 1 < rows.length && rows[end + 1]) end++;
    let left = bx + bw, right = -1;
    for (let py = by + i; py <= by + end; py++)
      for (let px = bx; px < bx + bw; px++) if (white(px, py)) { left = Math.min(left, px); right = Math.max(right, px); }
    const ink = [];
    for (let py = by + i; py <= by + end; py++) {
      let row = '';
      for (let px = left; px <= right; px++) row += white(px, py) ? '1' : '0';
      ink.push(row);
    }
    lines.push(ink);
  }
  return lines;
}

// How far two inks differ: the pixels set in one only, over those set in
// either, at the best of the shifts by a pixel.
function difference(a, b) {
  let best = 1;
  for (let dy = -1; dy <= 1; dy++) {
    for (let dx = -1; dx <= 1; dx++) {
      let only = 0, either = 0;
      const h = Math.max(a.length, b.length + dy), w = Math.max(a[0].length, b[0].length + dx) + 1;
      for (let y = Math.min(0, dy); y < h; y++) {
        for (let x = Math.min(0, dx); x < w; x++) {
          const p = a[y]?.[x] === '1', q = b[y - dy]?.[x - dx] === '1';
          if (p || q) either++;
          if (p !== q) only++;
        }
      }
      best = Math.min(best, only / either);
    }
  }
  return best;
}

// The text among the candidates that an ink shows, with the differences.
function reads(x, ink, candidates) {
  const scores = candidates.map((text) => [text, difference(ink, inkOfText(x, text))]).sort((p, q) => p[1] - q[1]);
  return { text: scores[0][1] < 0.1 && scores[0][1] < scores[1][1] / 2 ? scores[0][0] : null, scores };
}

test('the magnifier reads out the point in points from the top and the colour under it in hex', async () => {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    // A red and a blue square; the box beside the pointer lies over the
    // blue of the screen.
    const squares = [
      { x: 300, y: 300, w: 40, h: 40, color: '#ff0000', title: 'red' },
      { x: 700, y: 300, w: 40, h: 40, color: '#0000ff', title: 'blue' },
    ];
    const run = await pressed(x, dir, [100, 100], {}, squares);
    const colours = ['RGB:#ff0000', 'RGB:#0000ff', 'RGB:#000000', 'RGB:#2040c0', 'RGB:#c04020'];
    for (const { at, position, colour } of [
      { at: [310, 330], position: '(310, 330)', colour: 'RGB:#ff0000' },
      { at: [720, 330], position: '(720, 330)', colour: 'RGB:#0000ff' },
    ]) {
      xdotool(x, 'mousemove', ...at);
      // The info area: the box's lowest 62 points, 5 right of the pointer
      // and its top 25 under it.
      const info = [at[0] + 5, at[1] + 25 + 88, 144, 62];
      const [px, py] = at;
      // The one read, and what a point off by one or counted from the bottom reads.
      const positions = [position, `(${px}, ${SCREEN.height - py})`, `(${px + 1}, ${py})`, `(${px}, ${py + 1})`];
      let seen = null;
      await waitFor(() => {
        const lines = textLines(screenShot(x, dir), info);
        if (lines.length !== 2) { seen = `${lines.length} lines of white text`; return false; }
        const p = reads(x, lines[0], positions), c = reads(x, lines[1], colours);
        seen = JSON.stringify({ position: p.scores, colour: c.scores });
        return p.text === position && c.text === colour;
      }, 10000, () => `"${position}" and "${colour}" in the magnifier at ${at}: ${seen}`);
    }
    await cancelled(x, run);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});
