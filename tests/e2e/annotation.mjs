// Helpers of the annotation tests: a screen of known colours under the
// capture, the bars' buttons where the placement rules put them, and the
// finished image read back from the clipboard (or a saved file) as pixels.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, readJson, rmSync, sleep,
} from './lib.mjs';
import { screenShot, decodeImage, clipboardImage, pixel } from './pixels.mjs';

// Pixels of a decoded picture, looked up at (rounded) coordinates.
function lookup(img) {
  return { width: img.width, height: img.height, at: (x, y) => pixel(img, Math.round(x), Math.round(y)) };
}

export function near(actual, expected, tolerance = 6) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}

export function assertNear(actual, expected, what, tolerance = 6) {
  assert.ok(near(actual, expected, tolerance), `${what}: ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

// The screen's current pixels.
export function screenPixels(x, dir) {
  return lookup(screenShot(x, dir));
}

// Waits until the screen shows the colour at the X point.
export async function waitScreen(x, dir, [px, py], colour, what) {
  let seen;
  try {
    await waitFor(() => { seen = screenPixels(x, dir).at(px, py); return near(seen, colour); }, 10000, what);
  } catch (e) {
    throw new Error(`${what}: the screen shows ${JSON.stringify(seen)} at ${px},${py}, expected ${JSON.stringify(colour)}`);
  }
}

export const BAR = [24, 24, 24];
export const SIZES = { TW: 401, TH: 36, CW: 312, CH: 36 };

// Where the placement rules put the bars for a region (y-up points) on a
// screen H points high: the toolbar's and the colour bar's origins.
export function placeBars([x, y, w, h], H, { colorbar = false, mosaic = false } = {}) {
  const { TW, TH, CW, CH } = SIZES;
  const trunc = Math.trunc;
  let toolX = trunc(x + w - TW - 3);
  if (toolX < 0) toolX = 0;
  const top = trunc(y) + trunc(h);
  let toolY = trunc(y - TH - 3);
  let colourY = 0;
  if (!colorbar) {
    if (toolY < 0) toolY = top + 3;
    if (toolY + TH + 3 > H) toolY = top - 3 - TH;
  } else {
    if (toolY >= CH + TH + 3) colourY = toolY - CH - 3;
    else { toolY = top + 3; colourY = top + TH + 6; }
    if (toolY + TH + CH + 6 > H) { toolY = top - 3 - TH; colourY = top - TH - CH - 6; }
  }
  const colourX = mosaic ? trunc(toolX + (CW - 126) * 0.5) : toolX;
  return { tool: [toolX, toolY], colour: [colourX, colourY] };
}

// Toolbar icons by tool key, x inside the bar (the default set with the
// highlighter and the mosaic shown).
export const TOOLBAR_X = {
  rectangle: 16, circle: 48, arrow: 80, brush: 112, glitter: 144, mosaic: 176, text: 208,
  undo: 257, save: 289, exit: 321, finish: 353,
};
// Colour-bar elements: centres inside the bar.
export const COLORBAR = {
  little: [19, 18], mid: [39, 18], big: [61, 18], size: [43, 18],
  swatch: (k) => [95 + 24 * k + 8, 18],
};
export const SWATCH = [[255, 0, 0], [255, 218, 0], [17, 129, 254], [29, 172, 29], [0, 0, 0], [109, 109, 109], [255, 255, 255]];

// A capture on a screen of known colours: `windows` are sample windows
// (X coordinates); the first usually fills the screen.
export class Annotation {
  constructor(x, dir, { width, height, scale = 1, env = {}, program = undefined }) {
    Object.assign(this, { x, dir, width, height, scale, env, program });
    this.H = height / scale; // screen height in points
  }

  // X pixel of a y-up point of the captured screen.
  toX([px, py]) { return [Math.round(px * this.scale), Math.round((this.H - py) * this.scale)]; }

  async start({ params = null } = {}) {
    this.result = join(this.dir, `r-${Date.now()}.json`);
    let paramFile = '';
    if (params) {
      paramFile = join(this.dir, `p-${Date.now()}.json`);
      writeFileSync(paramFile, JSON.stringify(params));
    }
    xdotool(this.x, 'mousemove', 5, 5);
    this.run = runCapture(this.x, [launchArg({ paramFile, result: this.result })], { env: this.env, program: this.program });
    await waitFor(() => {
      try {
        this.id = xdotool(this.x, 'search', '--onlyvisible', '--pid', this.run.proc.pid).split('\n')[0];
        return this.id !== '' && xdotool(this.x, 'getwindowfocus') === this.id;
      } catch { return false; }
    }, 10000, 'the capture window, shown and focused');
    this.tool = null;
  }

  // Drags the region between two X points; the region in y-up points.
  async chooseRegion([x1, y1], [x2, y2]) {
    xdotool(this.x, 'mousemove', x1, y1, 'mousedown', 1, 'mousemove', (x1 + x2) >> 1, (y1 + y2) >> 1,
      'mousemove', x2, y2, 'mouseup', 1);
    const s = this.scale;
    const left = Math.min(x1, x2) / s, right = Math.max(x1, x2) / s;
    const topX = Math.min(y1, y2) / s, bottomX = Math.max(y1, y2) / s;
    this.region = [left, this.H - bottomX, right - left, bottomX - topX];
    await waitFor(() => this.run.stderrText().includes('start position:'), 10000, 'the press');
    await sleep(150);
    return this.region;
  }

  bars() {
    return placeBars(this.region, this.H, { colorbar: this.tool !== null, mosaic: this.tool === 'mosaic' });
  }

  // X point of a toolbar button's centre.
  toolbarButton(key) {
    const [tx, ty] = this.bars().tool;
    return this.toX([tx + TOOLBAR_X[key] + 8, ty + 18]);
  }

  colorbarPoint([bx, by]) {
    const [cx, cy] = this.bars().colour;
    return this.toX([cx + bx, cy + by]);
  }

  async click(point) {
    xdotool(this.x, 'mousemove', ...point);
    await sleep(60);
    xdotool(this.x, 'click', 1);
    await sleep(120);
  }

  async pickTool(key) {
    await this.click(this.toolbarButton(key));
    this.tool = key;
  }
  async pickSwatch(k) { await this.click(this.colorbarPoint(COLORBAR.swatch(k))); }
  async pickPen(name) { await this.click(this.colorbarPoint(COLORBAR[name])); }
  // Opens the text-size pull-down and chooses the item (1 "12pt  " ... 9 "48pt").
  async pickTextSize(item) {
    const windows = () => xdotool(this.x, 'search', '--onlyvisible', '--pid', this.run.proc.pid).split('\n');
    const before = windows().length;
    await this.click(this.colorbarPoint(COLORBAR.size));
    // The menu is a window of its own; keys go to it once it is shown.
    await waitFor(() => { try { return windows().length > before; } catch { return false; } }, 10000, 'the size menu');
    await sleep(200);
    for (let i = 0; i < item; i++) xdotool(this.x, 'key', 'Down');
    xdotool(this.x, 'key', 'Return');
    await sleep(200);
  }

  // A drag through X points, as a user draws.
  async draw(points) {
    const [first, ...rest] = points;
    xdotool(this.x, 'mousemove', ...first, 'mousedown', 1);
    for (const p of rest) { xdotool(this.x, 'mousemove', ...p); await sleep(5); }
    xdotool(this.x, 'mouseup', 1);
    await sleep(120);
  }

  // Ends through a toolbar button; resolves with the exit code and result.
  async end(key) {
    await this.click(this.toolbarButton(key));
    return this.ended();
  }

  async ended() {
    const { code } = await withTimeout(this.run.done, 15000, 'the capture to end');
    let r = null;
    try { r = readJson(this.result); } catch {}
    return { code, result: r };
  }

  // The finished image on the clipboard, read as another program pastes it.
  pasted() {
    return this.regionImage(lookup(clipboardImage(this.x, this.dir)));
  }

  // An image file of the region.
  imageOfRegion(file) {
    return this.regionImage(lookup(decodeImage(this.x, file, this.dir)));
  }

  // Pixels of the region looked up at X pixels of the screen.
  regionImage(img) {
    const [rx, ry, , rh] = this.region;
    const s = img.width / this.region[2];
    return {
      width: img.width, height: img.height, scaleOfImage: s,
      // The pixel at the X pixel of the screen.
      atScreen: ([px, py]) => img.at((px / this.scale - rx) * s, (py / this.scale - (this.H - ry - rh)) * s),
      at: img.at,
    };
  }
}

export async function withAnnotationScreen({ width = 1920, height = 1080, windows, env = {}, scale = 1 }, fn) {
  const dir = tempDir();
  const x = await startX({ width, height });
  try {
    await sampleWindows(x, windows);
    await fn(new Annotation(x, dir, { width, height, scale, env }), x, dir);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}
