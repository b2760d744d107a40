// The text box through the real binary and the real clipboard: a paste with
// nothing to paste, rich text pasted, the insertion point's colour, long
// text at the region's edges, and Escape while typing. What the box shows
// on the screen is what the finished image holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { xdotool, xprobe, waitFor } from './lib.mjs';
import { withAnnotationScreen, screenPixels, SWATCH } from './annotation.mjs';

const BACKGROUND = [48, 112, 176];
const WINDOWS = [{ x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' }];
const FROM = [400, 300], TO = [1000, 700]; // the region, X corners

// The box opened by a press at p stands from 10 points above p to 20 below
// it, from p rightward.
const boxArea = ([px, py], width = 120) => [px, py - 10, px + width, py + 20];

const differs = (c, d = BACKGROUND, by = 48) => c.some((v, i) => Math.abs(v - d[i]) > by);
const reddish = ([r, g, b]) => r > 150 && g < 110 && b < 140;
const greenish = ([r, g, b]) => g > 150 && r < 120;

// The pixels of an area (X pixels) that pass a test, as "x,y" keys.
function pixelsOf(at, [x0, y0, x1, y1], pass) {
  const out = new Set();
  for (let y = y0; y <= y1; y++)
    for (let x = x0; x <= x1; x++)
      if (pass(at([x, y]))) out.add(`${x},${y}`);
  return out;
}
const screenAt = (x, dir) => { const s = screenPixels(x, dir); return ([px, py]) => s.at(px, py); };

function bounds(set) {
  const pts = [...set].map((k) => k.split(',').map(Number));
  return pts.reduce((b, [x, y]) => [Math.min(b[0], x), Math.min(b[1], y), Math.max(b[2], x), Math.max(b[3], y)],
    [Infinity, Infinity, -Infinity, -Infinity]);
}

// The shown text and the committed text cover the same pixels, but for the
// anti-aliased rims the JPEG moves across the threshold and an insertion
// point that may be shown.
function assertSameText(shown, committed, what) {
  const only = (a, b) => [...a].filter((k) => !b.has(k)).length;
  const mismatch = only(shown, committed) + only(committed, shown);
  assert.ok(committed.size > 40, `${what}: text committed (${committed.size} pixels)`);
  assert.ok(mismatch <= 20 + committed.size * 0.08,
    `${what}: ${mismatch} pixels differ between the box (${shown.size}) and the finished image (${committed.size})`);
}

// The box's area once the screen has settled: the same pixels twice in a row.
async function settled(x, dir, area, pass) {
  let last = null, now;
  await waitFor(() => {
    now = pixelsOf(screenAt(x, dir), area, pass);
    const same = last !== null && now.size > 0 && now.size === last.size && [...now].every((k) => last.has(k));
    last = now;
    return same;
  }, 10000, 'the box to show its text');
  return now;
}

async function openBox(a, p) {
  await a.start();
  await a.chooseRegion(FROM, TO);
  await a.pickTool('text');
  await a.click(p);
}

// Resolves with what the box shows after `act`, or fails when the capture
// ended instead.
async function stillTyping(a, x, dir, p, act) {
  act();
  xdotool(x, 'type', '--delay', 40, 'ok');
  let ended = null;
  a.run.done.then((r) => { ended = r; });
  await waitFor(() => ended !== null || pixelsOf(screenAt(x, dir), boxArea(p), reddish).size > 20, 10000,
    'the typed text in the box');
  assert.equal(ended, null, `the capture ended: ${JSON.stringify(ended && { code: ended.code, signal: ended.signal })}`);
}

const NOTHING_TO_PASTE = [
  { name: 'Control+V with no clipboard owner', selection: 'CLIPBOARD', act: (x) => xdotool(x, 'key', 'ctrl+v') },
  { name: 'Shift+Insert with no clipboard owner', selection: 'CLIPBOARD', act: (x) => xdotool(x, 'key', 'shift+Insert') },
  {
    name: 'a middle click with no owner of the primary selection', selection: 'PRIMARY',
    act: (x, [px, py]) => xdotool(x, 'mousemove', px + 20, py + 5, 'click', 2),
  },
];

test('a paste with nothing to paste leaves the text box and the capture as they were', async (t) => {
  for (const c of NOTHING_TO_PASTE) {
    await t.test(c.name, async () => {
      await withAnnotationScreen({ windows: WINDOWS }, async (a, x, dir) => {
        const p = [500, 450];
        await openBox(a, p);
        assert.equal(xprobe(x, 'owner', c.selection).owner, 0, `nothing owns ${c.selection}`);
        await stillTyping(a, x, dir, p, () => c.act(x, p));
        const { code } = await a.end('finish');
        assert.equal(code, 1);
        const img = a.pasted();
        assert.ok(pixelsOf(img.atScreen, boxArea(p), reddish).size > 20, 'the typed text in the finished image');
      });
    });
  }
});

test('rich text pasted shows and is committed as plain text in the box\'s font and colour', async () => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x, dir) => {
    // Another program owns the clipboard with nothing but HTML.
    const html = '<span style="font-family:serif;font-size:40px;color:#00ff00">Big</span>'
      + '<span style="font-size:9px;color:#ffff00">tiny</span>';
    const owner = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'text/html', '-i'],
      { env: x.env, stdio: ['pipe', 'ignore', 'ignore'] });
    x.pids.push(owner.pid);
    owner.stdin.end(html);
    await waitFor(() => xprobe(x, 'owner', 'CLIPBOARD').owner !== 0, 10000, 'xclip to own the clipboard');

    const p = [500, 450];
    await openBox(a, p);
    xdotool(x, 'key', 'ctrl+v');
    const area = boxArea(p, 200);
    const shown = await settled(x, dir, area, (c) => differs(c));
    const screen = screenAt(x, dir);
    assert.equal(pixelsOf(screen, area, greenish).size, 0, 'no green text in the box');
    const { code } = await a.end('finish');
    assert.equal(code, 1);
    const img = a.pasted();
    const committed = pixelsOf(img.atScreen, area, (c) => differs(c));
    assert.equal(pixelsOf(img.atScreen, area, greenish).size, 0, 'no green text in the image');
    const red = pixelsOf(img.atScreen, area, reddish);
    const [, top, , bottom] = bounds(red);
    // "Bigtiny" in 16-point Arial: capitals and descenders within 20 pixels.
    assert.ok(bottom - top >= 10 && bottom - top <= 20, `text height ${bottom - top}`);
    assert.ok(red.size > committed.size * 0.5, 'the text is in the pen colour');
    assertSameText(shown, committed, 'pasted text');
  });
});

test('the insertion point is drawn in the pen colour, also on a middle grey', async () => {
  const grey = [{ x: 0, y: 0, w: 1920, h: 1080, color: '#808080', title: 'grey' }];
  await withAnnotationScreen({ windows: grey }, async (a, x, dir) => {
    const [px, py] = [500, 450];
    await openBox(a, [px, py]);
    // A column of the colour, at least 10 pixels high, 5 points in from the
    // box's left edge (it blinks: wait for it to show).
    const caretIn = async (colour, what) => {
      const near = (c) => c.every((v, i) => Math.abs(v - colour[i]) <= 40);
      await waitFor(() => {
        const at = screenAt(x, dir);
        for (let cx = px + 3; cx <= px + 8; cx++) {
          let run = 0;
          for (let cy = py - 12; cy <= py + 22; cy++) {
            run = near(at([cx, cy])) ? run + 1 : 0;
            if (run >= 10) return true;
          }
        }
        return false;
      }, 5000, what);
    };
    await caretIn(SWATCH[0], 'a red insertion point');
    await a.pickSwatch(3);
    await caretIn(SWATCH[3], 'a green insertion point after green was chosen');
    xdotool(x, 'key', 'Escape', 'Escape');
    await a.ended();
  });
});

// Text typed past the box's largest size, at the region's right and bottom
// edges: the box shows its text from its top left, as the commit draws it.
// (The areas stop short of the region's red outline.)
const EDGES = [
  { name: 'right edge', p: [930, 400], lines: ['ABCDEFGHIJKLMNOPQRSTUVWXYZ'], area: [930, 390, 997, 420] },
  { name: 'bottom edge', p: [500, 690], lines: ['first', 'second', 'third'], area: [500, 680, 620, 697] },
];

test('long text at the region\'s edges is committed where the box showed it', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x, dir) => {
    for (const e of EDGES) {
      await t.test(e.name, async () => {
        await openBox(a, e.p);
        e.lines.forEach((line, i) => {
          if (i > 0) xdotool(x, 'key', 'Return');
          xdotool(x, 'type', '--delay', 30, line);
        });
        const shown = await settled(x, dir, e.area, reddish);
        const { code } = await a.end('finish');
        assert.equal(code, 1);
        assertSameText(shown, pixelsOf(a.pasted().atScreen, e.area, reddish), e.name);
      });
    }
  });
});

test('Escape while typing commits the text and keeps the capture; the next Escape cancels', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x) => {
    const p = [500, 450];
    await t.test('Escape, then finish: the text is in the image', async () => {
      await openBox(a, p);
      xdotool(x, 'type', '--delay', 30, 'Hello');
      xdotool(x, 'key', 'Escape');
      const { code } = await a.end('finish');
      assert.equal(code, 1, 'finished, not cancelled');
      assert.ok(pixelsOf(a.pasted().atScreen, boxArea(p), reddish).size > 40, 'the typed text in the image');
    });
    await t.test('Escape twice: cancelled', async () => {
      await openBox(a, p);
      xdotool(x, 'type', '--delay', 30, 'Hello');
      xdotool(x, 'key', 'Escape');
      xdotool(x, 'key', 'Escape');
      const { code, result } = await a.ended();
      assert.equal(code, 2);
      assert.equal(result.Type, 2);
    });
  });
});
