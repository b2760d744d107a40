// Drags whose events all reach the window at once (xdotool with no delay
// between the press, the moves and the release, as a busy frame or a fast
// device delivers them): every tool's shape and the region end where the
// release happened.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { xdotool } from './lib.mjs';
import { withAnnotationScreen, screenPixels } from './annotation.mjs';

// One xdotool call: press at p, move through the points, release at the last.
function batchedDrag(x, [p, ...moves]) {
  xdotool(x, 'mousemove', ...p, 'mousedown', 1, ...moves.flatMap((m) => ['mousemove', ...m]), 'mouseup', 1);
}

// Stripes beneath the mosaic's row, so that its blocks differ from the screen.
const MOSAIC_ROW = 850;
const WINDOWS = [
  { x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' },
  ...Array.from({ length: 200 }, (_, i) => ({
    x: 150 + i * 5, y: MOSAIC_ROW - 40, w: 5, h: 180, color: i % 2 ? '#202080' : '#e0e040', title: `s${i}`,
  })),
];

// Each tool draws three drags, one per cell of its row: pressed at the
// cell's corner, moved a little, then to the far end, released there. What
// the drawn shape covers, from the press (or, for a freehand stroke, from
// its first drag point) to the release, give or take half its line width.
const TOOLS = [
  { tool: 'rectangle', y: 200, reach: 2 },
  { tool: 'circle', y: 330, reach: 2 },
  // The head is 10 wide to each side; the shaft narrows to nothing at the tail.
  { tool: 'arrow', y: 460, reach: 2, straight: true, half: 10, tail: 10 },
  { tool: 'brush', y: 590, reach: 2, freehand: true },
  { tool: 'glitter', y: 720, reach: 5, freehand: true },
  { tool: 'mosaic', y: MOSAIC_ROW, reach: 14, freehand: true },
];
const CELLS = [200, 500, 800];

function dragOf({ y, straight }, cx) {
  return straight
    ? [[cx, y + 45], [cx + 40, y + 45], [cx + 200, y + 45]]
    : [[cx, y], [cx + 40, y + 30], [cx + 200, y + 90]];
}

// The bounding box of the image's pixels that differ from the screen
// beneath, inside a box of X pixels.
function changed(img, screen, [x0, y0, x1, y1]) {
  let box = null;
  for (let y = y0; y <= y1; y++)
    for (let x = x0; x <= x1; x++) {
      const a = img.atScreen([x, y]), b = screen.at(x, y);
      if (a.some((v, i) => Math.abs(v - b[i]) > 48))
        box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
    }
  return box;
}

test('a drag delivered in one batch draws each tool\'s shape to the release point', async () => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x, dir) => {
    const screen = screenPixels(x, dir);
    await a.start();
    await a.chooseRegion([40, 40], [1880, 1040]);
    for (const t of TOOLS) {
      await a.pickTool(t.tool);
      for (const cx of CELLS) batchedDrag(x, dragOf(t, cx));
    }
    const { code } = await a.end('finish');
    assert.equal(code, 1);
    const img = a.pasted();
    const wrong = [];
    for (const t of TOOLS) {
      for (const cx of CELLS) {
        const drag = dragOf(t, cx);
        const from = t.freehand ? drag[1] : drag[0], to = drag[2];
        const half = t.half ?? 0;
        const expected = [from[0], Math.min(from[1], to[1]) - half, to[0], Math.max(from[1], to[1]) + half];
        const got = changed(img, screen, [cx - 30, t.y - 30, cx + 240, t.y + 120]);
        const slack = [t.tail ?? t.reach, t.reach, t.reach, t.reach];
        if (!got || got.some((v, i) => Math.abs(v - expected[i]) > slack[i]))
          wrong.push(`${t.tool} at ${cx}: ${JSON.stringify(got)}, expected ${JSON.stringify(expected)} ±${slack}`);
      }
    }
    assert.deepEqual(wrong, []);
  });
});

// The region: chosen, moved by its inside, resized by its bottom-right
// handle, each by a batched drag; the result reports it.
const REGIONS = [
  { name: 'chosen', drags: [[[300, 200], [700, 500], [1300, 800]]], expected: [300, 200, 1000, 600] },
  { name: 'moved', drags: [[[300, 200], [1300, 800]], [[800, 500], [850, 520], [1000, 650]]], expected: [500, 350, 1000, 600] },
  { name: 'resized', drags: [[[300, 200], [1300, 800]], [[1300, 800], [1320, 810], [1400, 900]]], expected: [300, 200, 1100, 700] },
];

test('a region chosen, moved or resized by a batched drag ends at the release', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS.slice(0, 1) }, async (a, x) => {
    for (const r of REGIONS) {
      await t.test(r.name, async () => {
        await a.start();
        const [first, ...rest] = r.drags;
        await a.chooseRegion(first[0], first[first.length - 1]);
        for (const d of rest) batchedDrag(x, d);
        // The toolbar follows the region, wherever it ended: its right
        // edge 3 points in from the region's.
        const [ex, ey, ew, eh] = r.expected;
        a.region = [ex, a.H - ey - eh, ew, eh];
        await a.barsShown('the toolbar beside the region where the drag ended',
          (b) => b.tool && !b.colour && Math.abs(b.tool[0] + b.tool[2] - (ex + ew - 3)) <= 1);
        const { code, result } = await a.end('finish');
        assert.equal(code, 1);
        assert.deepEqual([result.x, result.y, result.Width, result.Height], r.expected);
      });
    }
  });
});
