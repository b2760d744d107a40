// The preparation panel through the real binary: the capture modes that show
// it, where it lies, Escape on its release, the start button, the drag that
// keeps it on the main screen, and the texts of its start button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  BIN, startX, stopX, startWindowManager, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, readJson, rmSync,
  writeFileSync, alive, windowInfo, windowGeometry, viewable, topWindow, shownWindows,
} from './lib.mjs';
import { screenShot, pixel, isNear, dim } from './pixels.mjs';

const SCREEN = { width: 1920, height: 1080 };
// Centred on the screen: 280 x 185 at X's (820, 448).
const CENTRED = { x: 820, y: 448, w: 280, h: 185 };
// The start button, (95, 45, 90, 40) from the panel's bottom left.
const START = { x: 95, y: 185 - 45 - 40, w: 90, h: 40 };
const TEXTPROBE = join(BIN, 'zc_textprobe');

// The shown windows of the run, as X ids.
const windowsOf = (x, run) => shownWindows(x, run.proc.pid).map(Number);

async function withScreen(fn, { wm = false } = {}) {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    if (wm) await startWindowManager(x);
    // A window right under the panel's place.
    const [under] = await sampleWindows(x, [{ x: 700, y: 400, w: 600, h: 300, color: '#ff0000', title: 'under' }],
      { frameless: !wm });
    if (wm) xdotool(x, 'windowactivate', '--sync', under);
    await fn(x, dir);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}

// Starts a capture whose panel shows; resolves once it is mapped and key.
async function startPanel(x, dir, { flag = 3, params = null } = {}) {
  const result = join(dir, `r${flag}.json`);
  rmSync(result, { force: true });
  let paramFile = '';
  if (params) {
    paramFile = join(dir, 'p.json');
    writeFileSync(paramFile, JSON.stringify(params));
  }
  xdotool(x, 'mousemove', 100, 100);
  const run = runCapture(x, [launchArg({ paramFile, result, flag })]);
  let id = 0;
  await waitFor(() => {
    [id] = windowsOf(x, run);
    return id && Number(xdotool(x, 'getwindowfocus')) === id;
  }, 10000, 'the preparation panel, shown and key');
  return { run, result, id };
}

async function ended(c) {
  const { code } = await withTimeout(c.run.done, 10000, 'the capture to end');
  return { code, type: readJson(c.result).Type };
}

test('capture modes 3 and 13 show the panel, centred, on top and key; Escape acts on its release', async (t) => {
  await withScreen(async (x, dir) => {
    for (const flag of [3, 13]) {
      await t.test(`mode ${flag}`, async () => {
        const c = await startPanel(x, dir, { flag });
        assert.deepEqual(windowGeometry(x, c.id), CENTRED);
        assert.match(windowInfo(x, c.id), /Override Redirect State: yes/);
        assert.equal(topWindow(x), c.id);
        assert.match(execFileSync('xprop', ['-id', String(c.id)], { env: x.env, encoding: 'utf8' }),
          /_ZC_WINDOW_LEVEL\(CARDINAL\) = 25/);

        // A held key repeats after a delay, each repeat with its release:
        // the key is held here without repeats, however long the drag takes.
        execFileSync('xset', ['r', 'off'], { env: x.env });
        xdotool(x, 'keydown', 'Escape');
        // Nothing happens while the key is down: a drag of the panel that
        // comes after the key press moves it, so the press has been taken,
        // and the panel is still there.
        xdotool(x, 'mousemove', CENTRED.x + 40, CENTRED.y + 165, 'mousedown', 1,
          'mousemove', CENTRED.x + 50, CENTRED.y + 170, 'mouseup', 1);
        await waitFor(() => windowGeometry(x, c.id).x !== CENTRED.x, 10000, 'the panel dragged with Escape held');
        assert.ok(alive(c.run.proc.pid), 'still running with Escape held');
        assert.ok(viewable(x, c.id));
        xdotool(x, 'keyup', 'Escape');
        assert.deepEqual(await ended(c), { code: 2, type: 2 });
      });
    }
  });
});

// Under a window manager the keyboard must not pass to another
// application's window while the panel is away: that would cancel.
for (const wm of [false, true]) {
  test(`the start button hides the panel and the capture window takes its place${wm ? ', under a window manager' : ''}`, async () => {
    await withScreen(async (x, dir) => {
      const c = await startPanel(x, dir);
      xdotool(x, 'mousemove', CENTRED.x + START.x + 45, CENTRED.y + START.y + 20);
      xdotool(x, 'click', 1);
      await waitFor(() => !viewable(x, c.id), 10000, 'the panel hidden');
      let capture = 0;
      await waitFor(() => {
        capture = windowsOf(x, c.run).find((id) => id !== c.id);
        return capture && Number(xdotool(x, 'getwindowfocus')) === capture;
      }, 10000, 'the capture window, shown and focused');
      assert.deepEqual(windowGeometry(x, capture), { x: 0, y: 0, w: 1920, h: 1080 });
      assert.equal(topWindow(x), capture);
      // Nothing has ended: the capture waits for the user.
      assert.ok(alive(c.run.proc.pid));
      xdotool(x, 'key', 'Escape');
      assert.deepEqual(await ended(c), { code: 2, type: 2 });
    }, { wm });
  });
}

test('the capture the start button begins shows the screen as it is then, not as it was at the launch', async () => {
  await withScreen(async (x, dir) => {
    execFileSync('xsetroot', ['-solid', '#204060'], { env: x.env });
    const c = await startPanel(x, dir);
    const now = [200, 160, 40];
    execFileSync('xsetroot', ['-solid', '#c8a028'], { env: x.env });
    xdotool(x, 'mousemove', CENTRED.x + START.x + 45, CENTRED.y + START.y + 20);
    xdotool(x, 'click', 1);
    // The pointer is over the window under the panel: it is proposed, and
    // the rest of the screen shows dimmed.
    let seen;
    await waitFor(() => {
      seen = pixel(screenShot(x, dir), 1700, 950);
      return isNear(seen, dim(now), 4);
    }, 10000, () => `the dimmed screen of the moment of the start, ${dim(now)}, not ${seen}`);
    xdotool(x, 'key', 'Escape');
    assert.deepEqual(await ended(c), { code: 2, type: 2 });
  });
});

test('a drag past each edge of the screen stops the panel at it', async (t) => {
  await withScreen(async (x, dir) => {
    const c = await startPanel(x, dir);
    // Pressed on the panel's lower left, away from its buttons; then the
    // pointer goes to the screen's edge, which the panel would pass.
    const grip = { x: 40, y: 165 };
    const drags = [
      { edge: 'left', to: (p) => [0, p.y + grip.y], at: { x: 0, y: 448 } },
      { edge: 'right', to: (p) => [SCREEN.width - 1, p.y + grip.y], at: { x: 1640, y: 448 } },
      { edge: 'top', to: (p) => [p.x + grip.x, 0], at: { x: 1640, y: 0 } },
      { edge: 'bottom', to: (p) => [p.x + grip.x, SCREEN.height - 1], at: { x: 1640, y: 895 } },
    ];
    for (const d of drags) {
      await t.test(d.edge, async () => {
        const p = windowGeometry(x, c.id);
        const [tx, ty] = d.to(p);
        xdotool(x, 'mousemove', p.x + grip.x, p.y + grip.y, 'mousedown', 1,
          'mousemove', Math.round((p.x + grip.x + tx) / 2), Math.round((p.y + grip.y + ty) / 2),
          'mousemove', tx, ty, 'mouseup', 1);
        await waitFor(() => { const g = windowGeometry(x, c.id); return g.x === d.at.x && g.y === d.at.y; }, 10000,
          `the panel at the ${d.edge} edge`);
        assert.deepEqual(windowGeometry(x, c.id), { ...d.at, w: 280, h: 185 });
      });
    }
    xdotool(x, 'key', 'Escape');
    assert.deepEqual(await ended(c), { code: 2, type: 2 });
  });
});

// The ink of the start button's title against the width the text has in
// its font.
test('the start button reads the request\'s language', async (t) => {
  const cases = [
    { name: 'English', params: { Ex: 1 }, text: 'Start Capture' },
    { name: 'Chinese', params: null, text: '开始截图' },
  ];
  await withScreen(async (x, dir) => {
    for (const k of cases) {
      await t.test(k.name, async () => {
        const c = await startPanel(x, dir, { params: k.params });
        // Inside the button's frame line.
        const box = [CENTRED.x + START.x + 2, CENTRED.y + START.y + 2, START.w - 4, START.h - 4].join(',');
        const ink = JSON.parse(execFileSync(TEXTPROBE, ['--ink', box], { env: x.env, encoding: 'utf8' })).ink;
        const measure = (text) =>
          JSON.parse(execFileSync(TEXTPROBE, ['--text', text, '--px', '13'], { env: x.env, encoding: 'utf8' })).text;
        const [, , width] = measure(k.text);
        const [, , otherWidth] = measure(cases.find((o) => o !== k).text);
        assert.ok(Math.abs(ink[2] - width) <= 3, `ink ${ink[2]} wide, "${k.text}" ${width}`);
        assert.ok(Math.abs(ink[2] - otherWidth) > 10);
        // Centred in the button.
        assert.ok(Math.abs(ink[0] + ink[2] / 2 - (START.w - 4) / 2) <= 2, `ink at ${ink}`);
        xdotool(x, 'key', 'Escape');
        assert.deepEqual(await ended(c), { code: 2, type: 2 });
      });
    }
  });
});

test('capture mode -3 captures at once, without the panel', async () => {
  await withScreen(async (x, dir) => {
    const result = join(dir, 'r.json');
    const run = runCapture(x, [launchArg({ result, flag: -3 })]);
    let id = 0;
    await waitFor(() => {
      [id] = windowsOf(x, run);
      return id && Number(xdotool(x, 'getwindowfocus')) === id;
    }, 10000, 'the capture window');
    assert.deepEqual(windowGeometry(x, id), { x: 0, y: 0, w: 1920, h: 1080 });
    assert.equal(windowsOf(x, run).length, 1);
    xdotool(x, 'key', 'Escape');
    assert.deepEqual(await ended({ run, result }), { code: 2, type: 2 });
  });
});
