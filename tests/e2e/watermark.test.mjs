// The watermarks through the real binary: automatic captures of a white
// screen with a solid red picture and a grey text, read back from the
// clipboard. Regions are given in the editor's y-up points (origin at the
// bottom left); the clipboard image has its origin at the top left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, tempDir, launchArg, runCapture, withTimeout, rmSync, writeFileSync,
} from './lib.mjs';
import { startServer, stopServer, connect, requestFrame, GREETING } from './serverlib.mjs';
import {
  clipboardImage, decodeImage, blobs, pixel, solidPng, picturePng, rowsPng, pngRow, announcingPng, blend, isNear,
} from './pixels.mjs';

const SCREEN = { width: 1280, height: 800 };
const isRed = ([r, g, b]) => r > 180 && g < 80 && b < 80;
const isInk = (p) => p.some((v) => v < 225);

// Runs one automatic capture of the y-up region and returns the exit code
// and the clipboard image.
async function capture(x, dir, { region, typeEx, text = '', picture = '' }) {
  const [rx, ry, rw, rh] = region;
  const paramFile = join(dir, `p-${Math.random()}.json`);
  writeFileSync(paramFile, JSON.stringify(typeEx ? { SetWatermarkPictureTypeEx: typeEx } : {}));
  const arg = launchArg({
    paramFile, result: join(dir, 'r.json'), flag: 1, x: rx, y: SCREEN.height - ry - rh, w: rw, h: rh,
    extra: [text, picture],
  });
  const run = runCapture(x, [arg]);
  const { code } = await withTimeout(run.done, 20000, 'the capture to end');
  return { code, img: clipboardImage(x, dir) };
}

// A picture copy at the y-up corner (X, Y) of size (w, h), as a box of the
// clipboard image of the region.
function boxOf([X, Y], [w, h], [rx, ry, , rh]) {
  return [X - rx, rh - (Y - ry) - h, w, h];
}
const byRowThenColumn = (a, b) => a[1] - b[1] || a[0] - b[0];

async function withWhiteScreen(fn) {
  const x = await startX(SCREEN);
  const dir = tempDir();
  try {
    await sampleWindows(x, [{ x: 0, y: 0, w: SCREEN.width, h: SCREEN.height, color: '#ffffff', title: 'white' }]);
    await fn(x, dir);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
}

test('the picture watermark lands at the placements of each kind', async (t) => {
  await withWhiteScreen(async (x, dir) => {
    const red100x40 = join(dir, 'red100x40.png');
    writeFileSync(red100x40, solidPng(100, 40, [255, 0, 0]));
    const red30 = join(dir, 'red30.png');
    writeFileSync(red30, solidPng(30, 30, [255, 0, 0]));
    const small = [10, 10, 300, 200];
    const square = [10, 10, 600, 600];
    const cases = [
      { name: 'kind 1: centred at (110, 90)', region: small, typeEx: '1|60|0|600|600|20', picture: red100x40,
        corners: [[110, 90]], size: [100, 40] },
      { name: 'kind 2: top right at (190, 150)', region: small, typeEx: '2|60|0|600|600|20', picture: red100x40,
        corners: [[190, 150]], size: [100, 40] },
      { name: 'kind 3 at 600 x 600: centre and four corners', region: square, typeEx: '3|60|0|600|600|20',
        picture: red100x40, corners: [[260, 290], [30, 30], [490, 30], [30, 550], [490, 550]], size: [100, 40] },
      { name: 'kind 3 at 599 x 700: the centre only', region: [10, 10, 599, 700], typeEx: '3|60|0|600|600|20',
        picture: red100x40, corners: [[259, 340]], size: [100, 40] },
      // Twelve copies from (120, 120) by 60; the ones at x 300 and y 240 lie
      // past the region and are cut away with the screen.
      { name: 'kind 4: the tiling example', region: [100, 100, 200, 130], typeEx: '4|60|0|600|600|20|60|60',
        picture: red30, corners: [[120, 120], [180, 120], [240, 120], [120, 180], [180, 180], [240, 180]], size: [30, 30] },
      { name: 'kind 4: twelve copies inside the region', region: [100, 100, 230, 170], typeEx: '4|60|0|600|600|20|60|60',
        picture: red30, corners: [120, 180, 240, 300].flatMap((X) => [120, 180, 240].map((Y) => [X, Y])), size: [30, 30] },
      { name: 'a tiling step of 0: nothing', region: small, typeEx: '4|60|0|600|600|20|0|60', picture: red30, corners: [] },
      { name: 'kind 0: nothing', region: small, typeEx: '0|60|0|600|600|20', picture: red100x40, corners: [] },
      { name: 'kind 5: nothing', region: small, typeEx: '5|60|0|600|600|20', picture: red100x40, corners: [] },
      { name: 'defaults, a region 59 wide: nothing', region: [10, 10, 59, 200], picture: red30, corners: [] },
      { name: 'defaults, a region 60 wide: centred', region: [10, 10, 60, 3], picture: red30,
        corners: [[25, 10]], size: [30, 3] },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const { code, img } = await capture(x, dir, c);
        assert.equal(code, 1);
        assert.deepEqual([img.width, img.height], [c.region[2], c.region[3]]);
        const expected = c.corners.map((corner) => boxOf(corner, c.size, c.region)).sort(byRowThenColumn);
        assert.deepEqual(blobs(img, isRed).sort(byRowThenColumn), expected);
      });
    }
  });
});

// Pictures up to 8192 pixels a side, whatever their pixel count, are drawn;
// one pixel more is not. A picture larger than the region starts at its
// lower left corner and covers it.
test('pictures up to 8192 pixels a side are drawn', async (t) => {
  await withWhiteScreen(async (x, dir) => {
    const region = [10, 10, 300, 200];
    const cases = [
      { name: '5000 x 4000 (20 M pixels)', size: [5000, 4000], drawn: true },
      { name: '8192 x 8192', size: [8192, 8192], drawn: true },
      { name: '8193 x 8', size: [8193, 8], drawn: false },
      { name: '8 x 8193', size: [8, 8193], drawn: false },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const picture = join(dir, `red-${c.size.join('x')}.png`);
        writeFileSync(picture, solidPng(...c.size, [255, 0, 0]));
        const { code, img } = await capture(x, dir, { region, typeEx: '1|60|0|600|600|20', picture });
        assert.equal(code, 1);
        const expected = !c.drawn ? []
          : [[0, Math.max(0, region[3] - c.size[1]), Math.min(c.size[0], region[2]), Math.min(c.size[1], region[3])]];
        assert.deepEqual(blobs(img, isRed), expected);
        rmSync(picture);
      });
    }
  });
});

// A logo on a transparent background: the screen shows through where the
// picture is transparent and blends where it is half transparent.
test('the picture is drawn over the image: transparent parts show the screen', async () => {
  await withWhiteScreen(async (x, dir) => {
    // 100 x 40: transparent, an opaque red block (30..50, 10..30) and a half
    // transparent red block (60..80, 10..30), from the top left.
    const inside = (px, py, x0) => px >= x0 && px < x0 + 20 && py >= 10 && py < 30;
    const logo = picturePng(100, 40, (px, py) => (inside(px, py, 30) ? [255, 0, 0, 255]
      : inside(px, py, 60) ? [255, 0, 0, 128] : [0, 0, 0, 0]));
    const picture = join(dir, 'logo.png');
    writeFileSync(picture, logo);
    const region = [10, 10, 300, 200];
    // Kind 1: centred at (110, 90), so the picture's top left is at (100, 80) in the image.
    const { code, img } = await capture(x, dir, { region, typeEx: '1|60|0|600|600|20', picture });
    assert.equal(code, 1);
    const white = [255, 255, 255];
    const half = blend([255, 0, 0], 128, white);
    const probes = [
      { at: [105, 85], want: white, what: 'the transparent background' },
      { at: [195, 115], want: white, what: 'the transparent corner' },
      { at: [140, 100], want: [255, 0, 0], what: 'the opaque block' },
      { at: [170, 100], want: half, what: 'the half transparent block' },
    ];
    for (const p of probes) {
      const seen = pixel(img, ...p.at);
      assert.ok(isNear(seen, p.want, 4), `${p.what}: ${JSON.stringify(seen)}, expected ${JSON.stringify(p.want)}`);
    }
    assert.deepEqual(blobs(img, isRed), [[130, 90, 20, 20]], 'only the opaque block is red');
  });
});

// Whether a y-up point lies in a box turned `degrees` counter-clockwise
// about its lower left corner.
function inTurnedBox([px, py], [cx, cy], [tw, th], degrees, slack) {
  const a = (degrees * Math.PI) / 180;
  const dx = px - cx, dy = py - cy;
  const u = dx * Math.cos(a) + dy * Math.sin(a);
  const v = -dx * Math.sin(a) + dy * Math.cos(a);
  return u >= -slack && u <= tw + slack && v >= -slack && v <= th + slack;
}

test('the text watermark with the defaults: a column of boxes turned 30 degrees', async (t) => {
  await withWhiteScreen(async (x, dir) => {
    await t.test('800 x 600: boxes at (300, 20), (300, 170), (300, 320), (300, 470), the fifth at (300, 620) above the region', async () => {
      const region = [0, 0, 800, 600];
      const { code, img } = await capture(x, dir, { region, text: 'ZaveloMark ZaveloMark ZaveloMark ZaveloMark' });
      assert.equal(code, 1);
      const corners = [[300, 20], [300, 170], [300, 320], [300, 470], [300, 620]];
      const ink = corners.map(() => 0);
      let stray = 0;
      for (let y = 0; y < img.height; y++) {
        for (let xx = 0; xx < img.width; xx++) {
          if (!isInk(pixel(img, xx, y))) continue;
          const at = [xx + 0.5, region[3] - y - 0.5];
          const i = corners.findIndex((c) => inTurnedBox(at, c, [200, 50], 30, 3));
          if (i < 0) stray++; else ink[i]++;
        }
      }
      assert.equal(stray, 0, 'ink outside the turned boxes');
      for (let i = 0; i < 4; i++) assert.ok(ink[i] > 300, `box ${i} holds text (${ink[i]} pixels)`);
      assert.equal(ink[4], 0, 'the fifth box lies above the region');
    });
    await t.test('800 x 59: no text', async () => {
      const { code, img } = await capture(x, dir, { region: [0, 0, 800, 59], text: 'ZaveloMark' });
      assert.equal(code, 1);
      assert.equal(blobs(img, isInk).length, 0);
    });
  });
});

test('a picture that cannot be used gives no picture; the capture still finishes and the text is drawn', async (t) => {
  await withWhiteScreen(async (x, dir) => {
    const good = solidPng(100, 40, [255, 0, 0]);
    const files = {
      'not a picture': Buffer.from('this is no picture'),
      'a truncated PNG': good.subarray(0, Math.floor(good.length / 2)),
      'a header announcing 30000 x 30000': announcingPng(30000, 30000),
      'a 50 MB file': Buffer.concat([good, Buffer.alloc(50 * 1024 * 1024)]),
    };
    for (const [name, bytes] of Object.entries(files)) {
      await t.test(name, async () => {
        const picture = join(dir, `bad-${name.replace(/\W+/g, '_')}.png`);
        writeFileSync(picture, bytes);
        const region = [10, 10, 300, 200];
        const plain = await capture(x, dir, { region, typeEx: '1|60|0|600|600|20', picture });
        assert.equal(plain.code, 1);
        assert.equal(blobs(plain.img, isRed).length, 0);
        assert.equal(blobs(plain.img, isInk).length, 0, 'no watermark at all');
        const withText = await capture(x, dir, { region, typeEx: '1|60|0|600|600|20', picture, text: 'ZaveloMark' });
        assert.equal(withText.code, 1);
        assert.equal(blobs(withText.img, isRed).length, 0);
        assert.ok(blobs(withText.img, isInk).length > 0, 'the text is drawn');
      });
    }
  });
});

// The server mode: the picture comes as base64 data in the request, and
// the result's Content carries the JPEG. A connection that closes instead
// of answering fails at once.
async function serverCapture(client, dir, x, request) {
  client.ws.send(requestFrame({ CmdType: 0, AutoCaptureFlag: 1, ...request }));
  const text = await client.next(20000);
  assert.notEqual(text, null, 'the server closed the connection instead of answering');
  assert.equal(text[0], '1');
  const result = JSON.parse(text.slice(1));
  const file = join(dir, `content-${Math.random()}.jpg`);
  writeFileSync(file, Buffer.from(result.Content, 'base64'));
  return { type: result.Type, img: decodeImage(x, file, dir) };
}

test('the server mode: a base64 picture, kept for the next request; bad base64 gives only the text', async () => {
  await withWhiteScreen(async (x, dir) => {
    const server = await startServer(x);
    const client = await connect(server.ports[0]);
    assert.equal(await client.next(), GREETING);
    try {
      const region = [10, 10, 300, 200];
      const place = { x: 10, y: SCREEN.height - 10 - 200, Width: 300, Height: 200, SetWatermarkPictureTypeEx: '1|60|0|600|600|20' };
      const picture = solidPng(100, 40, [255, 0, 0]).toString('base64');
      for (let i = 0; i < 2; i++) {
        const { type, img } = await serverCapture(client, dir, x, { ...place, SetWatermarkPicturePath: picture });
        assert.equal(type, 1);
        assert.deepEqual(blobs(img, isRed), [boxOf([110, 90], [100, 40], region)]);
      }
      for (const bad of ['%%%not base64%%%', Buffer.from('no picture here').toString('base64')]) {
        const { type, img } = await serverCapture(client, dir, x,
          { ...place, SetWatermarkPicturePath: bad, SetWatermarkTextValue: 'ZaveloMark' });
        assert.equal(type, 1);
        assert.equal(blobs(img, isRed).length, 0);
        assert.ok(blobs(img, isInk).length > 0, 'the text is drawn');
      }
    } finally {
      await client.close();
      await withTimeout(stopServer(server), 10000, 'the server to end');
    }
  });
});

// A request must fit in one message of 1 MiB: with base64 (4 characters for
// 3 bytes) and percent-encoding ("+" and "/" take 3 bytes each), that leaves
// room for a picture of about 0.7 MiB.
test('the server mode: a base64 picture as large as one 1 MiB message allows', async () => {
  await withWhiteScreen(async (x, dir) => {
    const server = await startServer(x);
    const client = await connect(server.ports[0]);
    assert.equal(await client.next(), GREETING);
    try {
      const place = { x: 10, y: SCREEN.height - 10 - 200, Width: 300, Height: 200, SetWatermarkPictureTypeEx: '1|60|0|600|600|20' };
      const frameOf = (png) => requestFrame({
        CmdType: 0, AutoCaptureFlag: 1, ...place, SetWatermarkPicturePath: png.toString('base64'),
      });
      // Noise, which no compression shrinks: rows of 300 pixels.
      const rows = Array.from({ length: 1000 }, (_, py) => pngRow(300, (px) => {
        const v = Math.imul(px * 7919 + py * 104729 + 1, 2654435761) >>> 0;
        return [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, 255];
      }));
      const noise = (h) => rowsPng(300, rows.slice(0, h));
      const MiB = 1 << 20;
      let h = 600;
      while (h < rows.length && Buffer.byteLength(frameOf(noise(h + 1))) <= MiB) h++;
      assert.ok(h < rows.length, 'a picture too large for one message');
      const largest = noise(h);
      assert.ok(largest.length > 0.68 * MiB && largest.length < 0.72 * MiB, `the largest picture: ${largest.length} bytes`);

      const { type, img } = await serverCapture(client, dir, x, { ...place, SetWatermarkPicturePath: largest.toString('base64') });
      assert.equal(type, 1);
      let white = 0;
      for (let yy = 0; yy < img.height; yy++)
        for (let xx = 0; xx < img.width; xx++) if (pixel(img, xx, yy).every((v) => v > 235)) white++;
      assert.ok(white < img.width * img.height * 0.05, `the picture covers the region (${white} white pixels)`);

      // One row more, and the message is too large: the connection is
      // closed without a reply (with 1009, which a client still sending
      // may see as the connection dropping).
      const other = await connect(server.ports[0]);
      assert.equal(await other.next(), GREETING);
      other.ws.send(frameOf(noise(h + 1)));
      assert.ok([1009, 1006].includes(await withTimeout(other.closeCode(), 20000, 'the close')));
      assert.equal(await other.next(), null, 'no reply');
    } finally {
      await client.close();
      await withTimeout(stopServer(server), 10000, 'the server to end');
    }
  });
});
