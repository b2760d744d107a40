// Pixels for the end-to-end tests: the X screen as shown (zc_rootgrab) and
// image files decoded (zc_image), both as raw RGB; the clipboard's JPEG;
// image files as the platform layer reads them (zc_probe).
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { join } from 'node:path';
import { BIN } from './lib.mjs';

const ROOTGRAB = join(BIN, 'zc_rootgrab');
const IMAGE = join(BIN, 'zc_image');
const PROBE = join(BIN, 'zc_probe');

// "W H\n" followed by W x H x 3 bytes of RGB, rows from the top.
export function readRgb(file) {
  const data = readFileSync(file);
  const end = data.indexOf(0x0a);
  const [width, height] = data.subarray(0, end).toString('latin1').split(' ').map(Number);
  return { width, height, data: data.subarray(end + 1) };
}

export function pixel(img, x, y) {
  const i = (y * img.width + x) * 3;
  return [img.data[i], img.data[i + 1], img.data[i + 2]];
}

// The whole X screen as it is shown.
export function screenShot(x, dir) {
  const file = join(dir, `root-${Math.random()}.rgb`);
  execFileSync(ROOTGRAB, [file], { env: x.env });
  return readRgb(file);
}

export function decodeImage(x, file, dir) {
  const out = join(dir, `image-${Math.random()}.rgb`);
  execFileSync(IMAGE, [file, out], { env: x.env });
  return readRgb(out);
}

export function isNear(actual, expected, tolerance = 12) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}

// `over` (RGB and alpha 0-255) over an opaque `under`.
export function blend(over, alpha, under) {
  return under.map((u, i) => Math.round(over[i] * alpha / 255 + u * (1 - alpha / 255)));
}

export const dim = (c) => c.map((v) => Math.round(v * 0.67));

// The clipboard's JPEG bytes, as another client pastes them.
export function clipboardJpeg(x) {
  const data = execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/jpeg', '-o'],
    { env: x.env, maxBuffer: 256 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
  if (data[0] !== 0xff || data[1] !== 0xd8 || data[2] !== 0xff) throw new Error('the clipboard holds no JPEG');
  return data;
}

// The clipboard's JPEG, written to a file of the folder; its path.
export function clipboardJpegFile(x, dir) {
  const file = join(dir, `paste-${Math.random()}.jpg`);
  writeFileSync(file, clipboardJpeg(x));
  return file;
}

// The clipboard's JPEG, read by another client after the capture has ended.
export function clipboardImage(x, dir) {
  return decodeImage(x, clipboardJpegFile(x, dir), dir);
}

// An image file's size and its pixels at the points, as the platform layer
// decodes it: { width, height, pixels: [[r, g, b], ...] }.
export function probeImage(x, file, points = []) {
  return JSON.parse(execFileSync(PROBE, ['--image', file, ...(points.length ? points : [[0, 0]]).map((p) => p.join(','))],
    { env: x.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })).image;
}

// The quantisation tables of JPEG data (its DQT segments), 64 values each.
// The best quality (compression factor 1.0, quality 100) makes every value 1.
export function jpegQuantTables(jpeg) {
  const tables = [];
  let i = 2;
  while (i + 4 <= jpeg.length && jpeg[i] === 0xff && jpeg[i + 1] !== 0xda) {
    const length = jpeg.readUInt16BE(i + 2);
    if (jpeg[i + 1] === 0xdb) {
      for (let t = i + 4; t < i + 2 + length;) {
        const wide = jpeg[t] >> 4;
        tables.push(Array.from({ length: 64 }, (_, k) => (wide ? jpeg.readUInt16BE(t + 1 + 2 * k) : jpeg[t + 1 + k])));
        t += 1 + 64 * (wide ? 2 : 1);
      }
    }
    i += 2 + length;
  }
  return tables;
}

// The bounding boxes [x, y, w, h] of the 4-connected blobs of pixels that
// `inside` accepts, ordered by their top left corner (rows, then columns).
export function blobs(img, inside) {
  const seen = new Uint8Array(img.width * img.height);
  const out = [];
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const i = y * img.width + x;
      if (seen[i] || !inside(pixel(img, x, y))) continue;
      let [x0, y0, x1, y1] = [x, y, x, y];
      const stack = [i];
      seen[i] = 1;
      while (stack.length) {
        const j = stack.pop();
        const jx = j % img.width, jy = (j - jx) / img.width;
        x0 = Math.min(x0, jx); x1 = Math.max(x1, jx); y0 = Math.min(y0, jy); y1 = Math.max(y1, jy);
        for (const [nx, ny] of [[jx + 1, jy], [jx - 1, jy], [jx, jy + 1], [jx, jy - 1]]) {
          if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
          const k = ny * img.width + nx;
          if (!seen[k] && inside(pixel(img, nx, ny))) { seen[k] = 1; stack.push(k); }
        }
      }
      out.push([x0, y0, x1 - x0 + 1, y1 - y0 + 1]);
    }
  }
  return out;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A PNG (RGBA, 8 bits a channel) of w pixels a row made of `rows`, each
// w x 4 bytes from the top; a row given twice is filtered once.
export function rowsPng(w, rows) {
  const chunk = (type, body) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(body.length);
    const tb = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    const c = Buffer.alloc(4); c.writeUInt32BE(crc(tb));
    return Buffer.concat([len, tb, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(rows.length, 4);
  ihdr[8] = 8; ihdr[9] = 6; // 8 bits, RGBA
  const filtered = new Map();
  const raw = Buffer.concat(rows.map((r) => {
    if (!filtered.has(r)) filtered.set(r, Buffer.concat([Buffer.from([0]), r]));
    return filtered.get(r);
  }));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The w x 4 bytes of a row whose pixel x is `at(x)`, RGBA.
export function pngRow(w, at) {
  const row = Buffer.alloc(w * 4);
  for (let x = 0; x < w; x++) row.set(at(x), x * 4);
  return row;
}

// A PNG of one colour (RGBA), w x h.
export function solidPng(w, h, [r, g, b, a = 255]) {
  const row = pngRow(w, () => [r, g, b, a]);
  return rowsPng(w, Array.from({ length: h }, () => row));
}

// A PNG of w x h whose pixel (x, y) (from the top left) is `at(x, y)`, RGBA.
export function picturePng(w, h, at) {
  return rowsPng(w, Array.from({ length: h }, (_, y) => pngRow(w, (x) => at(x, y))));
}

// A PNG whose header announces w x h (with a correct checksum) and whose
// data is that of a 1 x 1 picture.
export function announcingPng(w, h) {
  const png = Buffer.from(solidPng(1, 1, [255, 0, 0]));
  png.writeUInt32BE(w, 16); png.writeUInt32BE(h, 20);
  png.writeUInt32BE(crc(png.subarray(12, 29)), 29); // "IHDR" and its 13 bytes
  return png;
}
