// The interactive capture through the real binary: the window under the
// pointer is proposed, clicks, drags and keys choose and finish the region,
// Escape and the right button cancel or step back, Control+Z undoes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, waitLog, withTimeout, readJson, rmSync,
  shownAndFocused,
} from './lib.mjs';

const SCREEN = { width: 1920, height: 1080 };

// Sample windows (X coordinates, top left) and the region each proposes in
// the result's coordinates: one point short at the right and top screen
// edges, starting at 1 where it hangs over the left or bottom edge.
const WINDOWS = {
  inner: { spec: { x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'inner' }, region: [100, 100, 300, 200], at: [200, 200] },
  corner: { spec: { x: 1700, y: 900, w: 400, h: 300, color: '#0000ff', title: 'corner' }, region: [1700, 899, 219, 180], at: [1800, 1000] },
  left: { spec: { x: -50, y: 400, w: 200, h: 100, color: '#00ff00', title: 'left' }, region: [1, 400, 150, 100], at: [50, 450] },
};
const DESKTOP = [1000, 600]; // over none of them

// A capture started over the desktop, with its window shown and focused.
async function startCapture(x, dir) {
  const result = join(dir, 'r.json');
  xdotool(x, 'mousemove', ...DESKTOP);
  const run = runCapture(x, [launchArg({ result })]);
  const id = await shownAndFocused(x, run.proc.pid);
  return { run, result, id };
}

async function ended(c) {
  const { code } = await withTimeout(c.run.done, 10000, 'the capture to end');
  const r = readJson(c.result);
  return { code, type: r.Type, region: [r.x, r.y, r.Width, r.Height], btnname: r.ExtInfo.btnname };
}

// Window coordinates of an X point, as the log prints them.
const logged = ([px, py]) => `start position: {${px}, ${SCREEN.height - py}}`;

async function withScreen(fn) {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    await sampleWindows(x, Object.values(WINDOWS).map((w) => w.spec));
    await fn(x, dir);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}

// Click on the proposal, then the finish key: the proposal is the region.
test('the window under the pointer is proposed, clipped to the screen', async (t) => {
  await withScreen(async (x, dir) => {
    for (const [name, w] of Object.entries(WINDOWS)) {
      await t.test(name, async () => {
        const c = await startCapture(x, dir);
        // The proposal follows the pointer: over another window first.
        const other = name === 'inner' ? WINDOWS.corner : WINDOWS.inner;
        xdotool(x, 'mousemove', ...other.at);
        xdotool(x, 'mousemove', ...w.at);
        xdotool(x, 'click', 1);
        await waitLog(c.run, logged(w.at));
        xdotool(x, 'key', 'Return');
        assert.deepEqual(await ended(c), { code: 1, type: 1, region: w.region, btnname: 'finish' });
      });
    }
    await t.test('over the desktop: the whole screen', async () => {
      const c = await startCapture(x, dir);
      xdotool(x, 'mousemove', DESKTOP[0] + 20, DESKTOP[1]);
      xdotool(x, 'click', 1);
      await waitLog(c.run, logged([DESKTOP[0] + 20, DESKTOP[1]]));
      xdotool(x, 'key', 'Return');
      assert.deepEqual(await ended(c), { code: 1, type: 1, region: [0, 0, 1920, 1080], btnname: 'finish' });
    });
  });
});

test('a click, then a double click inside, finishes with the proposal', async () => {
  await withScreen(async (x, dir) => {
    const w = WINDOWS.inner;
    const c = await startCapture(x, dir);
    xdotool(x, 'mousemove', ...w.at);
    xdotool(x, 'click', 1);
    await waitLog(c.run, logged(w.at));
    // Away from the first click, so that it is no part of the double click.
    xdotool(x, 'mousemove', w.at[0] + 40, w.at[1] + 30);
    xdotool(x, 'click', '--repeat', 2, '--delay', 120, 1);
    assert.deepEqual(await ended(c), { code: 1, type: 1, region: w.region, btnname: 'finish' });
  });
});

// A drag from (500, 300) to (700, 420), across the desktop and a window.
function dragRegion(x) {
  xdotool(x, 'mousemove', 500, 300, 'mousedown', 1, 'mousemove', 600, 350, 'mousemove', 700, 420, 'mouseup', 1);
}
const DRAGGED = [500, 300, 200, 120];

test('a drag chooses the region; Return, W and keypad Enter finish', async (t) => {
  await withScreen(async (x, dir) => {
    for (const key of ['Return', 'w', 'KP_Enter']) {
      await t.test(key, async () => {
        const c = await startCapture(x, dir);
        dragRegion(x);
        await waitLog(c.run, logged([500, 300]));
        xdotool(x, 'key', key);
        assert.deepEqual(await ended(c), { code: 1, type: 1, region: DRAGGED, btnname: 'finish' });
      });
    }
  });
});

test('Escape and the right button cancel while choosing', async (t) => {
  await withScreen(async (x, dir) => {
    const cancels = {
      Escape: (c) => xdotool(x, 'key', 'Escape'),
      'right click': (c) => xdotool(x, 'click', 3),
    };
    for (const [name, cancel] of Object.entries(cancels)) {
      await t.test(name, async () => {
        const c = await startCapture(x, dir);
        xdotool(x, 'mousemove', ...WINDOWS.inner.at);
        cancel(c);
        const r = await ended(c);
        assert.deepEqual([r.code, r.type, r.btnname], [2, 2, '']);
        assert.match(c.run.stderrText(), /^Cancel\.\.\.$/m);
      });
    }
    await t.test('Escape with a region chosen', async () => {
      const c = await startCapture(x, dir);
      dragRegion(x);
      xdotool(x, 'key', 'Escape');
      assert.deepEqual(await ended(c), { code: 2, type: 2, region: DRAGGED, btnname: '' });
    });
  });
});

test('the right button with a region chosen goes back to the proposal', async (t) => {
  await withScreen(async (x, dir) => {
    const w = WINDOWS.inner;
    await t.test('then Escape: the proposal is what is left', async () => {
      const c = await startCapture(x, dir);
      dragRegion(x);
      await waitLog(c.run, logged([500, 300]));
      xdotool(x, 'mousemove', ...w.at, 'click', 3);
      xdotool(x, 'key', 'Escape');
      assert.deepEqual(await ended(c), { code: 2, type: 2, region: w.region, btnname: '' });
    });
    await t.test('then a click chooses anew', async () => {
      const c = await startCapture(x, dir);
      dragRegion(x);
      await waitLog(c.run, logged([500, 300]));
      xdotool(x, 'mousemove', ...w.at, 'click', 3);
      // Choosing again: a click logs its press and takes the proposal.
      xdotool(x, 'mousemove', w.at[0] + 5, w.at[1] + 5, 'click', 1);
      await waitLog(c.run, logged([w.at[0] + 5, w.at[1] + 5]));
      xdotool(x, 'key', 'Return');
      assert.deepEqual(await ended(c), { code: 1, type: 1, region: w.region, btnname: 'finish' });
    });
  });
});

test('Control+Z reaches undo, which with no shapes changes nothing', async () => {
  await withScreen(async (x, dir) => {
    const c = await startCapture(x, dir);
    dragRegion(x);
    xdotool(x, 'key', 'ctrl+z');
    await waitLog(c.run, 'onUndo');
    xdotool(x, 'key', 'z'); // without Control: nothing
    xdotool(x, 'key', 'Return');
    assert.deepEqual(await ended(c), { code: 1, type: 1, region: DRAGGED, btnname: 'finish' });
    assert.equal(c.run.stderrText().match(/^onUndo$/gm).length, 1);
  });
});
