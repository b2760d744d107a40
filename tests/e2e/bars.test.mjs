// The toolbar and the colour bar in the real window: where they stand beside
// the region (below, above at the bottom edge, inside a region that fills
// the screen), and the toolbar's exit, finish and save buttons ending the
// capture through the real clipboard and file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { existsSync, readFileSync } from 'node:fs';
import { xdotool, waitFor, sleep } from './lib.mjs';
import { withAnnotationScreen, waitScreen, assertNear, BAR, screenPixels, near } from './annotation.mjs';

const SCREEN = { width: 1920, height: 1080 };
const BACKGROUND = [48, 112, 176];
const WINDOWS = [{ x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' }];

// Regions by their X corners, and where the placement puts the toolbar:
// below, above (the region reaches the screen's bottom), inside (the whole
// screen).
const PLACEMENTS = [
  { name: 'below the region', from: [400, 300], to: [1000, 700], toolbarTopX: 703, colourTopX: 742 },
  { name: 'above the region at the bottom edge', from: [400, 300], to: [1000, 1060], toolbarTopX: 261, colourTopX: 222 },
  { name: 'inside the region that fills the screen', from: [0, 0], to: [1919, 1079], toolbarTopX: 3, colourTopX: 42 },
];

test('the bars stand where the placement puts them, and their buttons answer there', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    for (const p of PLACEMENTS) {
      await t.test(p.name, async () => {
        await a.start();
        await a.chooseRegion(p.from, p.to);
        const [tx, ty] = a.bars().tool;
        // The bar's left margin, 8 points in, is the bar's own colour.
        const margin = a.toX([tx + 8, ty + 18]);
        assert.equal(a.toX([tx, ty + 36])[1], p.toolbarTopX, 'toolbar top edge');
        await waitScreen(x, dir, margin, BAR, 'the toolbar');
        // The colour bar comes with a tool, by the rules with both bars.
        await a.pickTool('rectangle');
        const [cx, cy] = a.bars().colour;
        assert.equal(a.toX([cx, cy + 36])[1], p.colourTopX, 'colour bar top edge');
        await waitScreen(x, dir, a.toX([cx + 8, cy + 18]), BAR, 'the colour bar');
        await waitScreen(x, dir, a.colorbarPoint([95 + 8, 18]), [255, 0, 0], 'the red swatch');
        // The toolbar moved for the colour bar where the rules say so.
        const [tx2, ty2] = a.bars().tool;
        await waitScreen(x, dir, a.toX([tx2 + 8, ty2 + 18]), BAR, 'the toolbar beside the colour bar');
        const { code, result } = await a.end('exit');
        assert.equal(code, 2);
        assert.deepEqual([result.Type, result.ExtInfo.btnname], [2, '']);
      });
    }
  });
});

test('finish by the button puts the region on the clipboard', async () => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a) => {
    await a.start();
    await a.chooseRegion([400, 300], [1000, 700]);
    const { code, result } = await a.end('finish');
    assert.equal(code, 1);
    assert.deepEqual([result.Type, result.x, result.y, result.Width, result.Height, result.ExtInfo.btnname],
      [1, 400, 300, 600, 400, 'finish']);
    const img = a.pasted();
    assert.deepEqual([img.width, img.height], [600, 400]);
    for (const p of [[400, 300], [700, 500], [999, 699]])
      assertNear(img.atScreen(p), BACKGROUND, `pixel at ${p}`);
  });
});

// The save panel takes the keyboard; the name typed there is the file.
async function saveAs(a, path) {
  await a.click(a.toolbarButton('save'));
  await waitFor(() => {
    try {
      const focus = xdotool(a.x, 'getwindowfocus');
      return focus !== a.id && xdotool(a.x, 'search', '--onlyvisible', '--pid', a.run.proc.pid).split('\n').includes(focus);
    } catch { return false; }
  }, 10000, 'the save panel with the keyboard');
  await sleep(300);
  xdotool(a.x, 'key', 'ctrl+a');
  xdotool(a.x, 'type', '--delay', 5, path);
  xdotool(a.x, 'key', 'Return');
}

test('save by the button writes the named file with ".png" and ends with 3', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    await t.test('confirmed', async () => {
      await a.start();
      await a.chooseRegion([400, 300], [1000, 700]);
      const path = join(dir, 'shot');
      await saveAs(a, path);
      const { code, result } = await a.ended();
      assert.equal(code, 3);
      assert.deepEqual([result.Type, result.Width, result.Height], [3, 600, 400]);
      assert.ok(existsSync(`${path}.png`), 'the file with ".png" appended');
      const bytes = readFileSync(`${path}.png`);
      assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff], 'JPEG data');
      const img = a.imageOfRegion(`${path}.png`);
      assert.deepEqual([img.width, img.height], [600, 400]);
      assertNear(img.atScreen([700, 500]), BACKGROUND, 'the region');
      assert.ok(a.pasted().width === 600, 'the clipboard holds the region too');
    });
    await t.test('cancelled: 2, no file', async () => {
      await a.start();
      await a.chooseRegion([400, 300], [1000, 700]);
      await a.click(a.toolbarButton('save'));
      await waitFor(() => {
        try { return xdotool(x, 'getwindowfocus') !== a.id; } catch { return false; }
      }, 10000, 'the save panel');
      await sleep(300);
      xdotool(x, 'key', 'Escape');
      const { code } = await a.ended();
      assert.equal(code, 2);
    });
  });
});
