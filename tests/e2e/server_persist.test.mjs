// A running server keeps what one request set for the next: a later request
// that leaves a key out captures as the last one left it, except for what
// every request resets (the text watermark). Automatic captures of a white
// screen, read back from the replies' Content.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startX, stopX, sampleWindows, tempDir, rmSync, writeFileSync } from './lib.mjs';
import { decodeImage, blobs, solidPng } from './pixels.mjs';
import { startServer, stopServer, connect, requestFrame } from './serverlib.mjs';

const SCREEN = { width: 1280, height: 800 };
const isRed = ([r, g, b]) => r > 180 && g < 80 && b < 80;
const isInk = (p) => p.some((v) => v < 225);

test('a later request keeps the region, the mode and the picture watermark an earlier one set', async () => {
  const x = await startX(SCREEN);
  const dir = tempDir();
  let s, c;
  try {
    await sampleWindows(x, [{ x: 0, y: 0, w: SCREEN.width, h: SCREEN.height, color: '#ffffff', title: 'white' }]);
    s = await startServer(x);
    c = await connect(s.ports[0]);
    await c.next(); // the greeting
    const capture = async (request, i) => {
      c.ws.send(requestFrame({ CmdType: 0, ...request }));
      const frame = await c.next(30000);
      assert.equal(frame?.[0], '1', `reply ${i}`);
      const { Content, ...rest } = JSON.parse(frame.slice(1));
      const file = join(dir, `capture-${i}.jpg`);
      writeFileSync(file, Buffer.from(Content, 'base64'));
      return { result: rest, img: decodeImage(x, file, dir) };
    };

    // A 300 x 200 region 10 points from the screen's bottom left, and a
    // 100 x 40 red picture that lands 100 points into it from its left and
    // 80 up from its bottom; and a text watermark.
    const region = { x: 10, y: SCREEN.height - 10 - 200, Width: 300, Height: 200 };
    const redBox = [100, 200 - 80 - 40, 100, 40]; // in the picture of the region, origin top left
    const first = await capture({
      AutoCaptureFlag: 1, ...region, SetWatermarkPictureTypeEx: '1|60|0|600|600|20',
      SetWatermarkPicturePath: solidPng(100, 40, [255, 0, 0]).toString('base64'), SetWatermarkTextValue: 'ZaveloMark',
    }, 1);
    assert.deepEqual([first.img.width, first.img.height], [300, 200]);
    assert.deepEqual(blobs(first.img, isRed), [redBox]);
    assert.ok(blobs(first.img, isInk).length > 1, 'the text watermark is drawn besides the picture');

    // Nothing but the command: the same automatic capture of the same
    // region with the same picture, and no text (each request empties it).
    for (const i of [2, 3]) {
      const later = await capture({}, i);
      assert.equal(later.result.Type, 1);
      assert.deepEqual([later.result.x, later.result.y, later.result.Width, later.result.Height],
        [region.x, region.y, region.Width, region.Height]);
      assert.deepEqual([later.img.width, later.img.height], [300, 200]);
      assert.deepEqual(blobs(later.img, isRed), [redBox], `capture ${i}: the picture watermark`);
      assert.deepEqual(blobs(later.img, isInk), [redBox], `capture ${i}: nothing but the picture`);
    }
  } finally {
    if (c) await c.close();
    if (s) await stopServer(s);
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});
