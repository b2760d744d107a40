// Helpers of the annotation tests: a screen of known colours under the
// capture, the bars' buttons where the screen shows the bars, and the
// finished image read back from the clipboard (or a saved file) as pixels.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitFor, withTimeout, readJson, rmSync, sleep,
  shownAndFocused, shownWindows, focusedWindow,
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
export const SIZES = { TW: 401, TH: 36, CW: 312, CH: 36, MOSAIC_CW: 126 };

// The bars as the screen shows them, found by their colour and size: the
// boxes [x, y, w, h] (X pixels) of the 4-connected areas of the bars' grey
// that are as large as the toolbar and as the colour bar (full, or narrowed
// in the mosaic state) at the scale; null for a bar that is not shown.
export function barBoxes(img, scale = 1) {
  const { width, height, data } = img;
  const mask = new Uint8Array(width * height);
  for (let i = 0, j = 0; i < mask.length; i++, j += 3)
    mask[i] = Math.abs(data[j] - BAR[0]) <= 2 && Math.abs(data[j + 1] - BAR[1]) <= 2 && Math.abs(data[j + 2] - BAR[2]) <= 2;
  const sized = (w, h) => (box) => Math.abs(box[2] - w * scale) <= 1 && Math.abs(box[3] - h * scale) <= 1;
  const boxes = [];
  const stack = new Int32Array(width * height);
  for (let start = 0; start < mask.length; start++) {
    if (mask[start] !== 1) continue;
    let top = 0;
    stack[top++] = start;
    mask[start] = 2;
    let x0 = width, y0 = height, x1 = -1, y1 = -1;
    while (top > 0) {
      const k = stack[--top];
      const kx = k % width, ky = (k - kx) / width;
      if (kx < x0) x0 = kx;
      if (kx > x1) x1 = kx;
      if (ky < y0) y0 = ky;
      if (ky > y1) y1 = ky;
      if (kx + 1 < width && mask[k + 1] === 1) { mask[k + 1] = 2; stack[top++] = k + 1; }
      if (kx > 0 && mask[k - 1] === 1) { mask[k - 1] = 2; stack[top++] = k - 1; }
      if (ky + 1 < height && mask[k + width] === 1) { mask[k + width] = 2; stack[top++] = k + width; }
      if (ky > 0 && mask[k - width] === 1) { mask[k - width] = 2; stack[top++] = k - width; }
    }
    boxes.push([x0, y0, x1 - x0 + 1, y1 - y0 + 1]);
  }
  const { TW, TH, CW, CH, MOSAIC_CW } = SIZES;
  return {
    tool: boxes.find(sized(TW, TH)) ?? null,
    colour: boxes.find((b) => sized(CW, CH)(b) || sized(MOSAIC_CW, CH)(b)) ?? null,
  };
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
    // A capture that an earlier case left running (it failed before its
    // end) would take this one's input: it ends first.
    if (this.run && this.run.proc.exitCode === null && this.run.proc.signalCode === null) {
      this.run.proc.kill('SIGKILL');
      await this.run.done;
    }
    this.result = join(this.dir, `r-${Date.now()}.json`);
    let paramFile = '';
    if (params) {
      paramFile = join(this.dir, `p-${Date.now()}.json`);
      writeFileSync(paramFile, JSON.stringify(params));
    }
    xdotool(this.x, 'mousemove', 5, 5);
    this.run = runCapture(this.x, [launchArg({ paramFile, result: this.result })], { env: this.env, program: this.program });
    this.id = await shownAndFocused(this.x, this.run.proc.pid);
    this.tool = null;
    this.boxes = { tool: null, colour: null };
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
    await this.barsShown('the toolbar beside the region', (b) => b.tool && !b.colour);
    return this.region;
  }

  // Waits until the screen shows the bars as `accept` wants them, the same
  // in two shots in a row (a shot read while a frame is drawn can hold
  // parts of two), and keeps where they are.
  async barsShown(what, accept) {
    let seen = null, last = '';
    await waitFor(() => {
      seen = barBoxes(screenShot(this.x, this.dir), this.scale);
      const text = JSON.stringify(seen);
      const settled = accept(seen) && text === last;
      last = text;
      return settled;
    }, 10000, () => `${what}: the screen shows the bars at ${JSON.stringify(seen)}`);
    this.boxes = seen;
    return seen;
  }

  // The bars' lower left corners in y-up points, where the screen showed
  // them last.
  bars() {
    const corner = (box) => box && [box[0] / this.scale, this.H - (box[1] + box[3]) / this.scale];
    return { tool: corner(this.boxes.tool), colour: corner(this.boxes.colour) };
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

  // A click at an X point. The program takes events in the order they
  // come: what is sent after the click reaches it after the click.
  async click(point) {
    xdotool(this.x, 'mousemove', ...point, 'click', 1);
  }

  // A tool chosen on the toolbar: done once the colour bar shows, of the
  // tool's width.
  async pickTool(key) {
    await this.click(this.toolbarButton(key));
    this.tool = key;
    const width = (key === 'mosaic' ? SIZES.MOSAIC_CW : SIZES.CW) * this.scale;
    await this.barsShown(`the colour bar of the tool "${key}"`,
      (b) => b.tool && b.colour && Math.abs(b.colour[2] - width) <= 1);
  }
  async pickSwatch(k) { await this.click(this.colorbarPoint(COLORBAR.swatch(k))); }
  async pickPen(name) { await this.click(this.colorbarPoint(COLORBAR[name])); }
  // Opens the text-size pull-down and chooses the item (1 "12pt  " ... 9 "48pt").
  async pickTextSize(item) {
    const windows = () => shownWindows(this.x, this.run.proc.pid);
    const before = windows().length;
    await this.click(this.colorbarPoint(COLORBAR.size));
    // The menu is a window of its own; keys go to it once it is shown.
    await waitFor(() => { try { return windows().length > before; } catch { return false; } }, 10000, 'the size menu');
    for (let i = 0; i < item; i++) xdotool(this.x, 'key', 'Down');
    xdotool(this.x, 'key', 'Return');
    await waitFor(() => { try { return windows().length === before; } catch { return false; } }, 10000, 'the size menu to close');
  }

  // A drag through X points, as a user draws.
  async draw(points) {
    const [first, ...rest] = points;
    xdotool(this.x, 'mousemove', ...first, 'mousedown', 1);
    // Apart in time, so that each point comes as a move of its own.
    for (const p of rest) { xdotool(this.x, 'mousemove', ...p); await sleep(5); }
    xdotool(this.x, 'mouseup', 1);
  }

  // Opens the save panel by the toolbar's button; resolves with the panel's
  // window once it has the keyboard.
  async openSavePanel() {
    await this.click(this.toolbarButton('save'));
    let panel = '';
    await waitFor(() => {
      try {
        panel = focusedWindow(this.x);
        return panel !== this.id && shownWindows(this.x, this.run.proc.pid).includes(panel);
      } catch { return false; }
    }, 10000, 'the save panel with the keyboard');
    return panel;
  }

  // Saves under the path typed into the panel's name field; resolves with
  // the panel's window once the panel has gone. While the name is typed the
  // panel may list the folder and offer a completion (a file of that name is
  // there); a Return then only closes the completion's list, as it does for
  // a user, who presses Return again. So Return goes again, up to three
  // times, while the panel stays shown.
  async saveAs(path) {
    const panel = await this.openSavePanel();
    xdotool(this.x, 'key', 'ctrl+a');
    xdotool(this.x, 'type', '--delay', 5, path);
    for (let k = 0; ; k++) {
      xdotool(this.x, 'key', 'Return');
      try {
        await waitFor(() => !shownWindows(this.x, this.run.proc.pid).includes(panel), 3000, 'the save panel to go');
        return panel;
      } catch (e) {
        if (k === 2 || this.run.proc.exitCode !== null || this.run.proc.signalCode !== null) throw e;
      }
    }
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
