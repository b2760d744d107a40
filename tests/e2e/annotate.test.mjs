// The seven tools through the real binary: choose a region on a screen of
// known colours, pick a tool, a colour, a pen or a text size on the bars,
// draw or type, finish; the image pasted from the clipboard after the
// process has ended shows the shapes at the expected pixels. Undo by the
// button and by Control+Z, saving with shapes, and one run at scale 2.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { xdotool, waitFor } from './lib.mjs';
import { withAnnotationScreen, screenPixels, waitScreen, assertNear, near, SWATCH } from './annotation.mjs';

const BACKGROUND = [48, 112, 176];
const RED = SWATCH[0], BLUE = SWATCH[2], GREEN = SWATCH[3];
// Vertical stripes 5 pixels wide, so that 4-point mosaic blocks differ
// from the screen beneath.
const STRIPES = { x: 1200, y: 300, count: 40, w: 5, h: 400, colours: ['#e0e040', '#202080'] };
const WINDOWS = [
  { x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' },
  ...Array.from({ length: STRIPES.count }, (_, i) => ({
    x: STRIPES.x + i * STRIPES.w, y: STRIPES.y, w: STRIPES.w, h: STRIPES.h, color: STRIPES.colours[i % 2], title: `s${i}`,
  })),
];
const FROM = [400, 300], TO = [1500, 800]; // the region, X corners

const blend = (over, under) => over.map((v, i) => Math.round(v * 0.5 + under[i] * 0.5));

// Some pixel within `r` of the point has the colour.
function around(img, [px, py], colour, r = 1, tolerance = 12) {
  for (let dy = -r; dy <= r; dy++)
    for (let dx = -r; dx <= r; dx++)
      if (near(img.atScreen([px + dx, py + dy]), colour, tolerance)) return true;
  return false;
}

// Screen pixels (X) of the image that have the colour, inside a box.
function matching(img, [x0, y0, x1, y1], colour, tolerance = 40) {
  const hits = [];
  for (let y = y0; y <= y1; y++)
    for (let x = x0; x <= x1; x++)
      if (near(img.atScreen([x, y]), colour, tolerance)) hits.push([x, y]);
  return hits;
}

const bounds = (hits) => hits.reduce((b, [x, y]) => [Math.min(b[0], x), Math.min(b[1], y), Math.max(b[2], x), Math.max(b[3], y)],
  [Infinity, Infinity, -Infinity, -Infinity]);

async function finished(a) {
  const { code, result } = await a.end('finish');
  assert.equal(code, 1);
  assert.equal(result.ExtInfo.btnname, 'finish');
  return a.pasted();
}

test('each of the seven tools reaches the finished image', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x, dir) => {
    // The screen beneath, for the mosaic's expected blocks, once the first
    // and the last stripe are shown.
    await waitScreen(x, dir, [STRIPES.x + 2, 500], [0xe0, 0xe0, 0x40], 'the first stripe');
    await waitScreen(x, dir, [STRIPES.x + (STRIPES.count - 1) * STRIPES.w + 2, 500], [0x20, 0x20, 0x80], 'the last stripe');
    const screen = screenPixels(x, dir);

    // Both outlines pass the middles of the box's sides; the ellipse stays
    // clear of the box's corners.
    const outlines = [
      { name: 'rectangle: a red outline at pen size 2, nothing inside', tool: 'rectangle',
        clear: [[600, 475], [503, 475], [600, 404], [600, 560], [495, 475]] },
      { name: 'ellipse: a red outline in the box, nothing inside or at its corners', tool: 'circle',
        clear: [[600, 475], [504, 404], [696, 546]] },
    ];
    for (const o of outlines) {
      await t.test(o.name, async () => {
        await a.start();
        await a.chooseRegion(FROM, TO);
        await a.pickTool(o.tool);
        await a.draw([[500, 400], [600, 480], [700, 550]]);
        const img = await finished(a);
        for (const p of [[500, 475], [700, 475], [600, 400], [600, 550]])
          assert.ok(around(img, p, RED), `outline at ${p}: ${img.atScreen(p)}`);
        for (const p of o.clear) assertNear(img.atScreen(p), BACKGROUND, `off the outline at ${p}`);
      });
    }

    await t.test('arrow: a shaft and a filled head at the end point', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('arrow');
      await a.draw([[500, 600], [650, 600], [800, 600]]);
      const img = await finished(a);
      for (const p of [[700, 600], [790, 600], [790, 603], [790, 597], [784, 606]])
        assertNear(img.atScreen(p), RED, `arrow at ${p}`, 12);
      for (const p of [[790, 609], [810, 600], [490, 600], [700, 606]])
        assertNear(img.atScreen(p), BACKGROUND, `off the arrow at ${p}`);
    });

    await t.test('brush: the line where the pointer went', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('brush');
      await a.draw(Array.from({ length: 12 }, (_, i) => [450 + i * 50, 650]));
      const img = await finished(a);
      for (const px of [550, 700, 900]) assertNear(img.atScreen([px, 650]), RED, `line at ${px}`, 12);
      assertNear(img.atScreen([700, 656]), BACKGROUND, 'beside the line');
    });

    await t.test('highlighter: a 50 % blend, no darker where the stroke crosses itself', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('glitter');
      await a.draw([[450, 700], [550, 700], [650, 700], [700, 700], [700, 740], [600, 740], [600, 700], [600, 660], [560, 660]]);
      const img = await finished(a);
      const expected = blend(RED, BACKGROUND);
      // A freehand stroke starts at its first drag point, not at the press.
      assertNear(img.atScreen([575, 700]), expected, 'the stroke');
      assertNear(img.atScreen([500, 700]), BACKGROUND, 'between the press and the first drag point');
      assertNear(img.atScreen([600, 700]), expected, 'where it crosses itself');
      assertNear(img.atScreen([575, 720]), BACKGROUND, 'beside it');
    });

    await t.test('mosaic: the blocks of the pixelated screen', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('mosaic');
      await a.draw(Array.from({ length: 10 }, (_, i) => [1210 + i * 20, 500]));
      const img = await finished(a);
      let differs = 0;
      for (let px = 1240; px <= 1360; px++) {
        const block = screen.at(px - (px % 4), 500 - (500 % 4));
        assertNear(img.atScreen([px, 500]), block, `mosaic at ${px}`, 10);
        if (!near(block, screen.at(px, 500), 10)) differs++;
      }
      assert.ok(differs > 10, 'the blocks differ from the screen beneath');
      assertNear(img.atScreen([1300, 530]), screen.at(1300, 530), 'outside the stroke: the screen', 10);
    });

    await t.test('text: typed in the chosen colour, starting at the press point', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('text');
      await a.pickSwatch(2);
      await a.click([500, 450]);
      xdotool(x, 'type', '--delay', 120, 'Hello 你好');
      // xdotool types the CJK characters through a remapped key, which a
      // busy machine delivers late: wait until the box shows all the text.
      const textBox = [450, 420, 800, 490];
      await waitFor(() => {
        const screen = screenPixels(x, a.dir);
        const shown = matching({ atScreen: ([px, py]) => screen.at(px, py) }, textBox, BLUE, 60);
        return shown.length > 0 && bounds(shown)[2] - bounds(shown)[0] > 60;
      }, 10000, 'the typed text in the box');
      const img = await finished(a);
      const hits = matching(img, textBox, BLUE, 60);
      assert.ok(hits.length > 60, `blue text pixels: ${hits.length}`);
      const [x0, y0, x1] = bounds(hits);
      assert.ok(x0 >= 500 && x0 <= 512, `text starts at the press: ${x0}`);
      assert.ok(y0 >= 438 && y0 <= 452, `text top near the press: ${y0}`);
      assert.ok(x1 - x0 > 60, `"Hello 你好" is wide: ${x1 - x0}`);
      // The two CJK glyphs stand right of "Hello".
      assert.ok(matching(img, [x0 + 50, 420, x1, 490], BLUE, 60).length > 20, 'CJK glyphs drawn');
    });
  });
});

test('a colour and a pen size reach the shape and the next one; a text size resizes the open text', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS.slice(0, 1) }, async (a, x) => {
    await t.test('green at the big pen, for two rectangles', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('rectangle');
      await a.pickSwatch(3);
      await a.pickPen('big');
      await a.draw([[500, 400], [600, 450], [700, 500]]);
      await a.draw([[800, 400], [900, 450], [1000, 500]]);
      const img = await finished(a);
      for (const left of [500, 800]) {
        // Six points wide: two points off the line is still green.
        for (const dx of [-2, 0, 2]) assertNear(img.atScreen([left + dx, 450]), GREEN, `edge ${left}${dx}`, 12);
        assertNear(img.atScreen([left + 5, 450]), BACKGROUND, `inside ${left}`);
      }
    });
    await t.test('48pt chosen while typing', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('text');
      await a.click([500, 450]);
      xdotool(x, 'type', '--delay', 30, 'Hello');
      await a.pickTextSize(9); // "48pt"
      const img = await finished(a);
      const [x0, y0, x1, y1] = bounds(matching(img, [450, 380, 900, 560], RED, 60));
      assert.ok(y1 - y0 >= 28, `48-point capitals are tall: ${y1 - y0}`);
      assert.ok(x1 - x0 >= 100, `and wide: ${x1 - x0}`);
    });
  });
});

test('undo by the button and by Control+Z removes the last shape only', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS.slice(0, 1) }, async (a, x, dir) => {
    await t.test('three rectangles, two undone', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('rectangle');
      const boxes = [[500, 400, 600, 450], [700, 400, 800, 450], [900, 400, 1000, 450]];
      for (const [x0, y0, x1, y1] of boxes) await a.draw([[x0, y0], [x1, y1]]);
      await a.click(a.toolbarButton('undo'));
      xdotool(x, 'key', 'ctrl+z');
      await waitFor(() => (a.run.stderrText().match(/^onUndo$/gm) ?? []).length === 2, 10000, 'two undos');
      const img = await finished(a);
      assert.ok(around(img, [500, 425], RED), 'the first stays');
      for (const left of [700, 900]) assertNear(img.atScreen([left, 425]), BACKGROUND, `undone at ${left}`);
      assert.equal(a.run.stderrText().match(/^onUndo$/gm).length, 2);
    });
    await t.test('undo with the text box open drops the typed text', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('rectangle');
      await a.draw([[500, 400], [600, 450]]);
      await a.pickTool('text');
      await a.click([700, 600]);
      xdotool(x, 'type', '--delay', 30, 'Hello');
      await a.click(a.toolbarButton('undo'));
      const img = await finished(a);
      assert.equal(matching(img, [680, 570, 800, 630], RED).length, 0, 'no text');
      assert.ok(around(img, [500, 425], RED), 'the rectangle stays');
    });
    await t.test('save with a shape: the file holds the region with it', async () => {
      await a.start();
      await a.chooseRegion(FROM, TO);
      await a.pickTool('rectangle');
      await a.draw([[500, 400], [700, 550]]);
      const path = join(dir, 'with-shape');
      await a.saveAs(path);
      const { code } = await a.ended();
      assert.equal(code, 3);
      const img = a.imageOfRegion(`${path}.png`);
      assert.ok(around(img, [500, 475], RED), 'the rectangle in the file');
      assertNear(img.atScreen([600, 475]), BACKGROUND, 'inside it');
    });
  });
});

test('at a scale of 2 a rectangle of pen size 2 is 4 pixels wide and sharp', async () => {
  await withAnnotationScreen({ windows: WINDOWS.slice(0, 1), scale: 2, env: { QT_SCALE_FACTOR: '2' } }, async (a) => {
    await a.start();
    await a.chooseRegion(FROM, TO);
    await a.pickTool('rectangle');
    await a.draw([[500, 400], [600, 480], [700, 550]]);
    const img = await finished(a);
    assert.equal(img.width, 1100, 'full pixel resolution');
    // The left edge at x 500 (250 points): pixels 498 to 501 red, 497 and 502 not.
    for (const px of [498, 499, 500, 501]) assertNear(img.atScreen([px, 475]), RED, `edge pixel ${px}`, 12);
    for (const px of [496, 503]) assertNear(img.atScreen([px, 475]), BACKGROUND, `beside the edge ${px}`, 12);
  });
});
