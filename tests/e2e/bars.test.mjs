// The toolbar and the colour bar in the real window: where they stand beside
// the region (below, above at the bottom edge, inside a region that fills
// the screen), and the toolbar's exit, finish and save buttons ending the
// capture through the real clipboard and file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { existsSync, readFileSync } from 'node:fs';
import { xdotool } from './lib.mjs';
import { withAnnotationScreen, waitScreen, assertNear } from './annotation.mjs';
import { clipboardJpeg, jpegQuantTables } from './pixels.mjs';

const SCREEN = { width: 1920, height: 1080 };
const BACKGROUND = [48, 112, 176];
const WINDOWS = [{ x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' }];

// Regions by their X corners on the 1920 x 1080 screen, and the bars' boxes
// [x, y, w, h] in X pixels as the placement rules give them: the toolbar
// (401 x 36) with its right edge 3 points inside the region's, 3 points
// below the region; above it when there is no room below; inside under
// the region's top when above leaves less than 3 points to the screen's
// top. With a tool the colour bar (312 x 36) joins it, 3 points apart,
// both flipping where the two need the room.
const PLACEMENTS = [
  { name: 'below the region', from: [400, 300], to: [1000, 700],
    toolbar: [596, 703, 401, 36], withColour: { toolbar: [596, 703, 401, 36], colour: [596, 742, 312, 36] } },
  { name: 'above the region at the bottom edge', from: [400, 300], to: [1000, 1060],
    toolbar: [596, 261, 401, 36], withColour: { toolbar: [596, 261, 401, 36], colour: [596, 222, 312, 36] } },
  // The region's top 42 points under the screen's top: above, the toolbar
  // leaves exactly 3 points; the two bars do not fit, so both go inside.
  { name: 'above the region with 3 points to spare', from: [400, 42], to: [1000, 1060],
    toolbar: [596, 3, 401, 36], withColour: { toolbar: [596, 45, 401, 36], colour: [596, 84, 312, 36] } },
  // 40 under the top: above would leave 1 point, so inside, under the top.
  { name: 'inside the region when above leaves under 3 points', from: [400, 40], to: [1000, 1060],
    toolbar: [596, 43, 401, 36], withColour: { toolbar: [596, 43, 401, 36], colour: [596, 82, 312, 36] } },
  { name: 'inside the region that fills the screen', from: [0, 0], to: [1919, 1079],
    toolbar: [1515, 3, 401, 36], withColour: { toolbar: [1515, 3, 401, 36], colour: [1515, 42, 312, 36] } },
];

test('the bars stand where the placement puts them, and their buttons answer there', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    for (const p of PLACEMENTS) {
      await t.test(p.name, async () => {
        await a.start();
        await a.chooseRegion(p.from, p.to);
        assert.deepEqual(a.boxes, { tool: p.toolbar, colour: null }, 'the toolbar alone');
        // The colour bar comes with a tool, by the rules with both bars;
        // the tool's button is where the toolbar shows it.
        await a.pickTool('rectangle');
        assert.deepEqual(a.boxes, { tool: p.withColour.toolbar, colour: p.withColour.colour }, 'both bars');
        await waitScreen(x, dir, a.colorbarPoint([95 + 8, 18]), [255, 0, 0], 'the red swatch');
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
    assertBestQuality(clipboardJpeg(a.x), 'the clipboard\'s JPEG');
  });
});

// Encoded at the best quality (compression factor 1.0): a luminance and a
// chrominance table, every quantiser 1.
function assertBestQuality(jpeg, what) {
  const tables = jpegQuantTables(jpeg);
  assert.ok(tables.length >= 2, `${what}: ${tables.length} quantisation tables`);
  assert.deepEqual([...new Set(tables.flat())], [1], `${what}: quantisers ${[...new Set(tables.flat())]}`);
}

test('save by the button writes the named file with ".png" and ends with 3', async (t) => {
  await withAnnotationScreen({ ...SCREEN, windows: WINDOWS }, async (a, x, dir) => {
    await t.test('confirmed', async () => {
      await a.start();
      await a.chooseRegion([400, 300], [1000, 700]);
      const path = join(dir, 'shot');
      await a.saveAs(path);
      const { code, result } = await a.ended();
      assert.equal(code, 3);
      assert.deepEqual([result.Type, result.Width, result.Height], [3, 600, 400]);
      assert.ok(existsSync(`${path}.png`), 'the file with ".png" appended');
      const bytes = readFileSync(`${path}.png`);
      assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff], 'JPEG data');
      assertBestQuality(bytes, 'the saved file');
      const img = a.imageOfRegion(`${path}.png`);
      assert.deepEqual([img.width, img.height], [600, 400]);
      assertNear(img.atScreen([700, 500]), BACKGROUND, 'the region');
      assert.ok(a.pasted().width === 600, 'the clipboard holds the region too');
    });
    await t.test('cancelled: 2, no file', async () => {
      await a.start();
      await a.chooseRegion([400, 300], [1000, 700]);
      await a.openSavePanel();
      xdotool(x, 'key', 'Escape');
      const { code } = await a.ended();
      assert.equal(code, 2);
    });
  });
});
