// An automatic capture starts Qt without its X platform wherever the platform
// layer can see the screens as that platform would; everything it does must
// be what the full start does (ZC_FULL_START=1): the exit status, the log,
// the result file and the clipboard's bytes. Which start ran is read from the
// dynamic loader's record of the libraries it loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, withTimeout, readJson, rmSync,
} from './lib.mjs';
import { clipboardJpeg } from './pixels.mjs';

const TIMES = ['StartTime', 'ShowTime', 'FinishTime'];

// One capture: what the host sees of it, and whether Qt's X platform was loaded.
async function capture(x, dir, arg, env) {
  const trace = join(dir, `ld-${Math.random()}`);
  const run = runCapture(x, [arg], { env: { ...env, LD_DEBUG: 'files', LD_DEBUG_OUTPUT: trace } });
  const { code, stderr } = await withTimeout(run.done, 15000, 'the capture to end');
  const loaded = readdirSync(dir).filter((f) => f.startsWith(trace.split('/').pop()))
    .map((f) => readFileSync(join(dir, f), 'utf8')).join('');
  const result = readJson(join(dir, 'r.json'));
  for (const key of TIMES) delete result[key];
  const jpeg = clipboardJpeg(x);
  return { code, log: stderr, result, jpeg, xPlatform: /libqxcb\.so/.test(loaded) };
}

const cases = [
  { name: 'the whole screen', flag: 2, light: true },
  { name: 'a rectangle at scale 2', flag: 1, rect: [10, 20, 300, 150], env: { QT_SCALE_FACTOR: '2' }, light: true },
  { name: 'the whole screen at scale 1.5', flag: 2, env: { QT_SCALE_FACTOR: '1.5' }, light: true },
  {
    name: 'the whole second monitor',
    screen: { width: 3360, height: 1080, monitors: [{ x: 0, y: 0, w: 1440, h: 900 }, { x: 1440, y: 0, w: 1920, h: 1080 }] },
    pointer: [2500, 700], flag: 2, light: true,
  },
  { name: 'a text watermark (fonts loaded)', flag: 2, extra: ['ZaveloMark'], light: true, drawsText: true },
  { name: 'a screen DPI in the X resources', flag: 2, resources: 'Xft.dpi: 192\n', light: false },
  { name: 'per-screen factors', flag: 2, env: { QT_SCREEN_SCALE_FACTORS: '1' }, light: false },
];

for (const c of cases) {
  test(`the light start does what the full start does: ${c.name}`, async () => {
    const x = await startX(c.screen ?? { width: 1280, height: 800 });
    const dir = tempDir();
    try {
      if (c.resources) execFileSync('xrdb', ['-merge'], { env: x.env, input: c.resources });
      await sampleWindows(x, [
        { x: 40, y: 30, w: 500, h: 300, color: '#20a040', title: 'a' },
        { x: 1500, y: 200, w: 300, h: 300, color: '#c02020', title: 'b' },
      ]);
      xdotool(x, 'mousemove', ...(c.pointer ?? [200, 200]));
      const [rx, ry, rw, rh] = c.rect ?? [0, 0, 0, 0];
      const arg = launchArg({ result: join(dir, 'r.json'), flag: c.flag, x: rx, y: ry, w: rw, h: rh, extra: c.extra ?? [] });
      const light = await capture(x, dir, arg, c.env ?? {});
      const full = await capture(x, dir, arg, { ...c.env, ZC_FULL_START: '1' });
      assert.equal(light.xPlatform, !c.light, 'which start ran');
      assert.equal(full.xPlatform, true);
      assert.equal(light.code, 1);
      assert.equal(light.code, full.code);
      assert.equal(light.log, full.log);
      assert.deepEqual(light.result, full.result);
      assert.ok(light.jpeg.equals(full.jpeg), 'the clipboard images differ');
      if (c.drawsText) {
        const plain = await capture(x, dir, launchArg({ result: join(dir, 'r.json'), flag: c.flag }), c.env ?? {});
        assert.ok(!plain.jpeg.equals(light.jpeg), 'no text was drawn');
      }
    } finally {
      await stopX(x);
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
