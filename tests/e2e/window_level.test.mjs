// Status-level windows on a real X server, with and without a window
// manager: no frame, exactly on the requested frame, above every other
// window (also one mapped or raised later), holding the keyboard; and the
// desktop key codes the platform layer derives from real X key events.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  BIN, startX, stopX, startWindowManager, sampleWindows, xdotool, waitFor, windowInfo, topWindow,
} from './lib.mjs';

const LEVELWIN = join(BIN, 'zc_levelwin');
const SCREEN = { width: 1280, height: 800 };
// Frame in global bottom-left coordinates, and where X puts it (top-left).
const FRAME = { x: 0, y: 100, w: 640, h: 400 };
const EXPECTED = { x: 0, y: SCREEN.height - FRAME.y - FRAME.h, w: 640, h: 400 };

function startLevelWindow(x) {
  const proc = spawn(LEVELWIN, [`${FRAME.x},${FRAME.y},${FRAME.w},${FRAME.h}`, '#20c040'],
    { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  const win = { proc, out: '' };
  proc.stdout.on('data', (d) => { win.out += d; });
  return win;
}

const setups = [
  { name: 'without a window manager', wm: false },
  { name: 'under a window manager', wm: true },
];

for (const setup of setups) {
  describe(`a status-level window ${setup.name}`, () => {
    let x, win, id;
    before(async () => {
      x = await startX(SCREEN);
      if (setup.wm) await startWindowManager(x);
      await sampleWindows(x, [{ x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'below' }], { frameless: !setup.wm });
      win = startLevelWindow(x);
      await waitFor(() => /^ready \d+$/m.test(win.out), 10000, 'status-level window');
      id = Number(/^ready (\d+)$/m.exec(win.out)[1]);
    });
    after(async () => { await stopX(x); });

    test('has no frame and lies exactly on the requested frame', () => {
      const text = windowInfo(x, id);
      const tree = execFileSync('xwininfo', ['-id', String(id), '-tree'], { env: x.env, encoding: 'utf8' });
      assert.equal(Number(/Parent window id: (0x[0-9a-f]+)/.exec(tree)[1]), Number(/Root window id: (0x[0-9a-f]+)/.exec(tree)[1]),
        'a child of the root: no frame around it');
      const geometry = {
        x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(text)[1]),
        y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(text)[1]),
        w: Number(/Width:\s+(\d+)/.exec(text)[1]),
        h: Number(/Height:\s+(\d+)/.exec(text)[1]),
      };
      assert.deepEqual(geometry, EXPECTED);
      assert.match(text, /Override Redirect State: yes/);
      const props = execFileSync('xprop', ['-id', String(id)], { env: x.env, encoding: 'utf8' });
      assert.match(props, /_ZC_WINDOW_LEVEL\(CARDINAL\) = 25/);
      assert.doesNotMatch(props, /_NET_FRAME_EXTENTS/);
    });

    test('has the keyboard focus and receives the keys', async () => {
      assert.equal(Number(xdotool(x, 'getwindowfocus')), id);
      const before = win.out.length;
      xdotool(x, 'key', 'Escape');
      await waitFor(() => win.out.slice(before).includes('\n'), 10000, 'key event');
      assert.equal(win.out.slice(before).trim(), 'key 53 0');
    });

    test('stays above a window mapped after it', async () => {
      const [later] = await sampleWindows(x, [{ x: 200, y: 200, w: 300, h: 200, color: '#0000ff', title: 'later' }], { frameless: !setup.wm });
      await waitFor(() => topWindow(x) === id, 10000, 'status-level window back on top');
      if (setup.wm) xdotool(x, 'windowactivate', '--sync', later);
      else xdotool(x, 'windowraise', later);
      await waitFor(() => topWindow(x) === id, 10000, 'status-level window back on top after a raise');
      assert.equal(topWindow(x), id);
    });
  });
}

// Real X key events, as xdotool types them, to desktop key codes and flags.
const keys = [
  { keys: ['Escape'], code: 53, flags: 0 },
  { keys: ['Return'], code: 36, flags: 0 },
  { keys: ['KP_Enter'], code: 76, flags: 0 },
  { keys: ['w'], code: 13, flags: 0 },
  { keys: ['z'], code: 6, flags: 0 },
  { keys: ['ctrl+z'], code: 6, flags: 1 << 20 },
  { keys: ['shift+w'], code: 13, flags: 1 << 17 },
  { keys: ['alt+w'], code: 13, flags: 1 << 19 },
  { keys: ['BackSpace'], code: 51, flags: 0 },
  { keys: ['Delete'], code: 117, flags: 0 },
  { keys: ['Tab'], code: 48, flags: 0 },
  { keys: ['space'], code: 49, flags: 0 },
  { keys: ['shift+1'], code: 18, flags: 1 << 17 },
  { keys: ['Left'], code: 123, flags: 0 },
  { keys: ['Up'], code: 126, flags: 0 },
];

describe('key codes of real X key events', () => {
  let x, win;
  before(async () => {
    x = await startX(SCREEN);
    win = startLevelWindow(x);
    await waitFor(() => /^ready \d+$/m.test(win.out), 10000, 'status-level window');
  });
  after(async () => { await stopX(x); });

  for (const k of keys) {
    test(`${k.keys.join(' ')} is key ${k.code} with flags ${k.flags}`, async () => {
      const before = win.out.length;
      xdotool(x, 'key', ...k.keys);
      // Modifier keys report themselves first; the last line is the key.
      await waitFor(() => new RegExp(`^key ${k.code} `, 'm').test(win.out.slice(before)), 10000, 'key event');
      const lines = win.out.slice(before).trim().split('\n');
      assert.equal(lines.at(-1), `key ${k.code} ${k.flags}`);
    });
  }
});
