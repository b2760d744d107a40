// The interactive capture on screens other than one plain 1920x1080 one,
// through the real binary: two RandR monitors on one framebuffer (the grab,
// the window and the result are those of the screen under the pointer, and
// reaching the other screen while choosing grabs that one), and a scale of
// 2 (the result in points, the image in pixels).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { join } from 'node:path';
import {
  BIN, startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, waitLog, withTimeout, readJson,
  rmSync, sleep, shownAndFocused,
} from './lib.mjs';
import { clipboardJpegFile, probeImage } from './pixels.mjs';

const RED = [255, 0, 0], BLUE = [0, 0, 255], GREEN = [0, 255, 0];

// The capture window of a process: its X geometry, in pixels.
function windowGeometry(x, pid) {
  const id = xdotool(x, 'search', '--onlyvisible', '--pid', pid).split('\n')[0];
  const g = Object.fromEntries(xdotool(x, 'getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')));
  return { id, geometry: `${g.WIDTH}x${g.HEIGHT}+${g.X}+${g.Y}` };
}

// An interactive capture with the pointer at `pointer`; resolves once its
// window is shown and has the keyboard.
async function startCapture(x, dir, pointer, env = {}) {
  const result = join(dir, `r-${Math.random()}.json`);
  xdotool(x, 'mousemove', ...pointer);
  const run = runCapture(x, [launchArg({ result })], { env });
  await shownAndFocused(x, run.proc.pid);
  return { run, result };
}

async function geometryBecomes(x, c, expected, what) {
  let last = '';
  await waitFor(() => {
    try { last = windowGeometry(x, c.run.proc.pid).geometry; } catch { last = '(none)'; }
    return last === expected;
  }, 10000, `${what}: ${expected} (last seen ${last})`);
}

async function ended(c) {
  const { code } = await withTimeout(c.run.done, 10000, 'the capture to end');
  const r = readJson(c.result);
  return { code, type: r.Type, region: [r.x, r.y, r.Width, r.Height], btnname: r.ExtInfo.btnname };
}

// Chooses a region, then Return once the press is logged (`logged`: window
// coordinates in points from the bottom left). A drag goes from `from` to
// `to` (X pixels) through their middle; a click at `at` takes the proposal.
async function chooseAndFinish(x, c, { from, to, at, logged }) {
  if (at) {
    xdotool(x, 'mousemove', ...at, 'click', 1);
  } else {
    const middle = [Math.round((from[0] + to[0]) / 2), Math.round((from[1] + to[1]) / 2)];
    xdotool(x, 'mousemove', ...from, 'mousedown', 1, 'mousemove', ...middle, 'mousemove', ...to, 'mouseup', 1);
  }
  await waitLog(c.run, `start position: {${logged[0]}, ${logged[1]}}`);
  xdotool(x, 'key', 'Return');
}

// The clipboard's JPEG, read by another client after our process has ended:
// its size and its pixels at `points`.
function pastedImage(x, dir, points) {
  return probeImage(x, clipboardJpegFile(x, dir), points);
}

function near(actual, expected, tolerance, what) {
  assert.ok(actual.length === expected.length && actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance),
    `${what}: ${JSON.stringify(actual)} is not within ${tolerance} of ${JSON.stringify(expected)}`);
}

const count = (text, re) => (text.match(re) ?? []).length;

async function withScreen(spec, windows, fn) {
  const x = await startX(spec);
  const dir = tempDir();
  try {
    await sampleWindows(x, windows);
    await fn(x, dir);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}

// --- Two monitors ------------------------------------------------------------

// X (top-left, pixels) places of the two monitors; the first is at the origin.
const FIRST = { x: 0, y: 0, w: 1440, h: 900 };
const SECOND = { x: 1440, y: 0, w: 1920, h: 1080 };
const TWO = { width: 3360, height: 1080, monitors: [FIRST, SECOND] };

// One sample window on each monitor, left blue and right red halves of the
// regions dragged below.
const TWO_WINDOWS = [
  { x: 1900, y: 250, w: 200, h: 300, color: '#0000ff', title: 'second-left' },
  { x: 2100, y: 250, w: 300, h: 300, color: '#ff0000', title: 'second-right' },
  { x: 250, y: 150, w: 150, h: 300, color: '#00ff00', title: 'first-left' },
  { x: 400, y: 150, w: 300, h: 300, color: '#ff0000', title: 'first-right' },
];

// Each case: where the pointer is at launch and, if it moves while choosing,
// where to and the window expected then; how the region is chosen (a drag,
// or a click over a sample window's proposal), the region in the result and
// the image's pixels.
const ON_SECOND = { start: [2600, 700], window: '1920x1080+1440+0', regrabs: 0 };
const TO_FIRST = {
  start: [2600, 700], window: '1920x1080+1440+0', regrabs: 1,
  moveTo: [700, 600], movedWindow: '1440x900+0+0',
  // Within the first monitor afterwards: no more grabs.
  wander: [[100, 100], [1400, 880], [720, 450]],
};
const MONITOR_CASES = [
  {
    name: 'on the second monitor: a drag', ...ON_SECOND,
    choose: { from: [2000, 300], to: [2200, 400], logged: [560, 780] },
    region: [560, 300, 200, 100], pixels: [[[50, 50], BLUE], [[150, 50], RED]],
  },
  {
    name: 'on the second monitor: the proposal of a window', ...ON_SECOND,
    choose: { at: [2250, 400], logged: [810, 680] },
    region: [660, 250, 300, 300], pixels: [[[20, 20], RED], [[280, 280], RED]],
  },
  {
    name: 'reaching the first monitor grabs it once: a drag', ...TO_FIRST,
    choose: { from: [300, 200], to: [500, 300], logged: [300, 700] },
    region: [300, 200, 200, 100], pixels: [[[50, 50], GREEN], [[150, 50], RED]],
  },
  {
    name: 'reaching the first monitor grabs it once: the proposal of a window', ...TO_FIRST,
    choose: { at: [300, 300], logged: [300, 600] },
    region: [250, 150, 150, 300], pixels: [[[20, 20], GREEN], [[130, 280], GREEN]],
  },
];

test('two monitors: the screen under the pointer is the one captured', async (t) => {
  await withScreen(TWO, TWO_WINDOWS, async (x, dir) => {
    for (const k of MONITOR_CASES) {
      await t.test(k.name, async () => {
        const c = await startCapture(x, dir, k.start);
        assert.equal(windowGeometry(x, c.run.proc.pid).geometry, k.window);
        if (k.moveTo) {
          xdotool(x, 'mousemove', ...k.moveTo);
          await waitLog(c.run, 'end recapture, time:');
          await geometryBecomes(x, c, k.movedWindow, 'the window on the other screen');
          // Each place held for several ticks of the 0.1 s timer.
          for (const p of k.wander) {
            xdotool(x, 'mousemove', ...p);
            await sleep(350);
          }
          assert.equal(windowGeometry(x, c.run.proc.pid).geometry, k.movedWindow);
        }
        await chooseAndFinish(x, c, k.choose);
        assert.deepEqual(await ended(c), { code: 1, type: 1, region: k.region, btnname: 'finish' });
        const log = c.run.stderrText();
        assert.equal(count(log, /^start recapture$/gm), k.regrabs, log);
        assert.equal(count(log, /^end recapture, time:\d+$/gm), k.regrabs, log);
        const img = pastedImage(x, dir, k.pixels.map(([p]) => p));
        assert.deepEqual([img.width, img.height], [k.region[2], k.region[3]]);
        k.pixels.forEach(([p, colour], i) => near(img.pixels[i], colour, 24, `pixel ${p}`));
      });
    }
  });
});

// --- A scale of 2 --------------------------------------------------------------

// 1920x1080 pixels, 960x540 points. X places are in pixels: pixel = 2 x point.
const SCALED = { width: 1920, height: 1080 };
const SCALE = { QT_SCALE_FACTOR: '2' };
const SCALED_WINDOWS = [
  { x: 100, y: 150, w: 300, h: 300, color: '#0000ff', title: 'left' },
  { x: 400, y: 150, w: 300, h: 300, color: '#ff0000', title: 'right' },
];

// Each case: how the region is chosen (in X pixels), the result in points
// and the image in pixels (within a pixel or two of rounding).
const SCALED_CASES = [
  {
    // Pixels (200, 200) to (600, 400): points (100, 100) to (300, 200); the
    // press is at (100, 540 - 100) from the bottom left. The blue and red
    // windows meet at pixel 400, the image's pixel 200.
    name: 'a drag',
    choose: { from: [200, 200], to: [600, 400], logged: [100, 440] },
    region: [100, 100, 200, 100], size: [400, 200],
    pixels: [[[20, 100], BLUE], [[180, 100], BLUE], [[220, 100], RED], [[380, 100], RED]],
  },
  {
    // The red window, pixels (400, 150) 300 x 300: points (200, 75) 150 x 150.
    name: 'the proposal of a window',
    choose: { at: [550, 300], logged: [275, 390] },
    region: [200, 75, 150, 150], size: [300, 300],
    pixels: [[[10, 10], RED], [[150, 150], RED], [[290, 290], RED]],
  },
];

test('a scale of 2: the result in points, the image in pixels', async (t) => {
  await withScreen(SCALED, SCALED_WINDOWS, async (x, dir) => {
    for (const k of SCALED_CASES) {
      await t.test(k.name, async () => {
        const c = await startCapture(x, dir, [1500, 900], SCALE);
        // The window covers the whole screen: all its pixels.
        assert.equal(windowGeometry(x, c.run.proc.pid).geometry, '1920x1080+0+0');
        await chooseAndFinish(x, c, k.choose);
        const r = await ended(c);
        assert.deepEqual([r.code, r.type, r.btnname], [1, 1, 'finish']);
        near(r.region, k.region, 1, 'the region in points');
        const img = pastedImage(x, dir, k.pixels.map(([p]) => p));
        near([img.width, img.height], k.size, 2, 'the image size in pixels');
        k.pixels.forEach(([p, colour], i) => near(img.pixels[i], colour, 24, `pixel ${p}`));
      });
    }
  });
});

// --- No monitor at the root's origin ---------------------------------------------

// Windows of the desktop's own kinds (zc_typedwin); resolves with their ids.
async function typedWindows(x, specs) {
  const proc = spawn(join(BIN, 'zc_typedwin'), specs, { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await waitFor(() => out.includes('\n'), 10000, 'typed windows');
  return out.trim().split(' ').slice(1).map(Number);
}

// An automatic capture (`flag` 1 or 2, `rect` for 1) with the pointer at
// `pointer`: the result and the pasted image's pixels.
async function autoCapture(x, dir, pointer, { flag, rect = [0, 0, 0, 0] }, pixels) {
  const result = join(dir, `auto-${Math.random()}.json`);
  xdotool(x, 'mousemove', ...pointer);
  const [rx, ry, rw, rh] = rect;
  const run = runCapture(x, [launchArg({ result, flag, x: rx, y: ry, w: rw, h: rh })]);
  const { code } = await withTimeout(run.done, 10000, 'the automatic capture to end');
  const r = readJson(result);
  return { code, type: r.Type, region: [r.x, r.y, r.Width, r.Height], image: pastedImage(x, dir, pixels) };
}

// Each layout: the monitors (X places, the first is the desktop's primary
// screen), sample windows, and captures in it: interactive ones (the
// pointer's start, the window's X geometry, a click at X `at` over a window
// whose proposal is taken, logged in window points) and automatic ones
// (`auto`); each with the region of the result and pixels of the image.
const GREY = [0x20, 0x40, 0x60];
const OFFSET_LAYOUTS = [
  {
    // A laptop beside a taller screen, bottoms aligned: the primary starts
    // 180 rows down the root.
    name: 'the primary offset vertically',
    screen: { width: 3360, height: 1080, monitors: [{ x: 0, y: 180, w: 1440, h: 900 }, { x: 1440, y: 0, w: 1920, h: 1080 }] },
    windows: [
      { x: 0, y: 180, w: 200, h: 100, color: '#00ff00', title: 'primary-top' },
      { x: 0, y: 1000, w: 300, h: 80, color: '#0000ff', title: 'primary-bottom' },
      { x: 500, y: 500, w: 300, h: 200, color: '#ff0000', title: 'primary-middle' },
      { x: 2000, y: 100, w: 200, h: 200, color: '#0000ff', title: 'second' },
    ],
    captures: [
      {
        name: 'the whole primary screen, automatically', start: [700, 300], auto: { flag: 2 },
        region: [0, 0, 1440, 900], size: [1440, 900],
        pixels: [[[10, 10], GREEN], [[190, 90], GREEN], [[10, 890], BLUE], [[290, 825], BLUE], [[650, 420], RED]],
      },
      {
        name: 'a request rectangle, automatically', start: [700, 300], auto: { flag: 1, rect: [500, 320, 300, 200] },
        region: [500, 320, 300, 200], size: [300, 200], pixels: [[[2, 2], RED], [[297, 197], RED]],
      },
      {
        name: 'the proposal of a window on the primary', start: [700, 300], window: '1440x900+0+180',
        choose: { at: [600, 550], logged: [600, 530] },
        region: [500, 320, 300, 200], size: [300, 200], pixels: [[[2, 2], RED], [[297, 197], RED]],
      },
      {
        name: 'the proposal of a window on the other screen', start: [2600, 700], window: '1920x1080+1440+0',
        choose: { at: [2100, 200], logged: [660, 880] },
        region: [560, 100, 200, 200], size: [200, 200], pixels: [[[2, 2], BLUE], [[197, 197], BLUE]],
      },
      {
        name: 'reaching the primary from the other screen grabs it', start: [2600, 700], window: '1920x1080+1440+0',
        moveTo: [700, 600], movedWindow: '1440x900+0+180',
        choose: { at: [600, 550], logged: [600, 530] },
        region: [500, 320, 300, 200], size: [300, 200], pixels: [[[2, 2], RED], [[297, 197], RED]],
      },
    ],
  },
  {
    // The primary to the right of the other screen, which holds the root's
    // origin.
    name: 'the primary not the leftmost',
    screen: { width: 3200, height: 1080, monitors: [{ x: 1280, y: 0, w: 1920, h: 1080 }, { x: 0, y: 0, w: 1280, h: 1024 }] },
    windows: [
      { x: 1500, y: 200, w: 300, h: 200, color: '#ff0000', title: 'primary' },
      { x: 100, y: 100, w: 200, h: 150, color: '#0000ff', title: 'left' },
    ],
    captures: [
      {
        name: 'the whole primary screen, automatically', start: [2000, 700], auto: { flag: 2 },
        region: [0, 0, 1920, 1080], size: [1920, 1080], pixels: [[[230, 210], RED], [[510, 390], RED]],
      },
      {
        name: 'the proposal of a window on the primary', start: [2000, 700], window: '1920x1080+1280+0',
        choose: { at: [1600, 300], logged: [320, 780] },
        region: [220, 200, 300, 200], size: [300, 200], pixels: [[[2, 2], RED], [[297, 197], RED]],
      },
      {
        name: 'the proposal of a window on the screen at the origin', start: [600, 600], window: '1280x1024+0+0',
        choose: { at: [150, 150], logged: [150, 874] },
        region: [100, 100, 200, 150], size: [200, 150], pixels: [[[2, 2], BLUE], [[197, 147], BLUE]],
      },
    ],
  },
  {
    // No window manager: a desktop window under everything, a panel, a
    // client-side decorated window with its shadow margins, a plain one.
    name: 'a desktop window, a panel and client-side decorations',
    screen: { width: 1440, height: 900 },
    typed: [
      '0,0,1440,900,DESKTOP,#204060',
      '0,860,1440,40,DOCK,#00ff00',
      '100,100,300,200,NORMAL,#ff0000,20:20:10:30,#303030',
      '800,100,200,200,NORMAL,#0000ff',
    ],
    captures: [
      {
        name: 'over the desktop: the whole screen', start: [700, 500], window: '1440x900+0+0',
        choose: { at: [700, 500], logged: [700, 400] },
        region: [0, 0, 1440, 900], size: [1440, 900], pixels: [[[700, 500], GREY], [[700, 880], GREEN], [[250, 200], RED]],
      },
      {
        name: 'over the panel: the whole screen', start: [700, 500], window: '1440x900+0+0',
        choose: { at: [700, 880], logged: [700, 20] },
        region: [0, 0, 1440, 900], size: [1440, 900], pixels: [[[1, 1], GREY], [[10, 890], GREEN]],
      },
      {
        name: 'a client-side decorated window: without its shadow', start: [700, 500], window: '1440x900+0+0',
        choose: { at: [250, 200], logged: [250, 700] },
        region: [120, 110, 260, 160], size: [260, 160], pixels: [[[1, 1], RED], [[258, 158], RED]],
      },
      {
        name: 'on its shadow: not the window', start: [700, 500], window: '1440x900+0+0',
        choose: { at: [105, 105], logged: [105, 795] },
        region: [0, 0, 1440, 900], size: [1440, 900], pixels: [[[105, 105], [0x30, 0x30, 0x30]]],
      },
      {
        name: 'a plain window', start: [700, 500], window: '1440x900+0+0',
        choose: { at: [900, 200], logged: [900, 700] },
        region: [800, 100, 200, 200], size: [200, 200], pixels: [[[1, 1], BLUE], [[198, 198], BLUE]],
      },
    ],
  },
];

for (const layout of OFFSET_LAYOUTS) {
  test(`global coordinates from the primary screen: ${layout.name}`, async (t) => {
    await withScreen(layout.screen, layout.windows ?? [], async (x, dir) => {
      if (layout.typed) await typedWindows(x, layout.typed);
      for (const k of layout.captures) {
        await t.test(k.name, async () => {
          const points = k.pixels.map(([p]) => p);
          let r, img;
          if (k.auto) {
            ({ image: img, ...r } = await autoCapture(x, dir, k.start, k.auto, points));
            assert.deepEqual([r.code, r.type, r.region], [1, 1, k.region]);
          } else {
            const c = await startCapture(x, dir, k.start);
            assert.equal(windowGeometry(x, c.run.proc.pid).geometry, k.window);
            if (k.moveTo) {
              xdotool(x, 'mousemove', ...k.moveTo);
              await waitLog(c.run, 'end recapture, time:');
              await geometryBecomes(x, c, k.movedWindow, 'the window on the other screen');
            }
            await chooseAndFinish(x, c, k.choose);
            assert.deepEqual(await ended(c), { code: 1, type: 1, region: k.region, btnname: 'finish' });
            img = pastedImage(x, dir, points);
          }
          assert.deepEqual([img.width, img.height], k.size);
          k.pixels.forEach(([p, colour], i) => near(img.pixels[i], colour, 24, `pixel ${p}`));
        });
      }
    });
  });
}
