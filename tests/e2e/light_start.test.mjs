// An automatic capture starts Qt without its X platform wherever the platform
// layer can see the screens as that platform would; everything it does must
// be what the full start does (ZC_FULL_START=1): the exit status, the log,
// the result file and the clipboard's bytes. Which start ran is read from the
// dynamic loader's record of the libraries it loaded. Where the light start
// would have to follow more of Qt's rules than it knows, it must take the
// full start (`light: false`).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  BIN, startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitLog, withTimeout, readJson, rmSync,
  writeFileSync,
} from './lib.mjs';
import { clipboardJpeg, decodeImage } from './pixels.mjs';

const TIMES = ['StartTime', 'ShowTime', 'FinishTime'];

// The clipboard's JPEG; null when nothing serves one (after a cancel).
function pastedJpeg(x) {
  try { return clipboardJpeg(x); } catch { return null; }
}

// One capture: what the host sees of it, and whether Qt's X platform was
// loaded. `whileRunning` acts on the display once the request is read.
async function capture(x, dir, arg, env, whileRunning) {
  const trace = join(dir, `ld-${Math.random()}`);
  const resultFile = join(dir, 'r.json');
  rmSync(resultFile, { force: true });
  const run = runCapture(x, [arg], { env: { ...env, LD_DEBUG: 'files', LD_DEBUG_OUTPUT: trace } });
  if (whileRunning) {
    await waitLog(run, 'local capture enter.');
    whileRunning();
  }
  const { code, stderr } = await withTimeout(run.done, 15000, 'the capture to end');
  const loaded = readdirSync(dir).filter((f) => f.startsWith(trace.split('/').pop()))
    .map((f) => readFileSync(join(dir, f), 'utf8')).join('');
  let result = null;
  if (existsSync(resultFile)) {
    result = readJson(resultFile);
    for (const key of TIMES) delete result[key];
  }
  return { code, log: stderr, result, jpeg: pastedJpeg(x), xPlatform: /libqxcb\.so/.test(loaded) };
}

// A settings daemon's XSETTINGS on the display (zc_xsettings), until the display goes.
async function settingsDaemon(x, settings) {
  const proc = spawn(join(BIN, 'zc_xsettings'), settings, { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
  x.pids.push(proc.pid);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await withTimeout(new Promise((resolve, reject) => {
    proc.stdout.on('data', () => { if (out.includes('\n')) resolve(); });
    proc.on('exit', (code) => reject(new Error(`zc_xsettings exited (${code})`)));
  }), 10000, 'the settings daemon');
}

// X resources of more than 4 MiB, their DPI line last (long lines: xrdb
// takes many short ones slowly).
function hugeResources() {
  const lines = [];
  for (let i = 0, size = 0; size <= 4.5 * 1024 * 1024; i++) {
    lines.push(`Afill${String(i).padStart(5, '0')}.resource: ${'v'.repeat(4000)}\n`);
    size += lines.at(-1).length;
  }
  return `${lines.join('')}Xft.dpi: 192\n`;
}

// Two monitors side by side; at 1.5 and 1.1 the left one's size in points
// scaled back is 1601 pixels wide, the right one's at 1.1 721 high.
const SIDE_BY_SIDE = { width: 2880, height: 900, monitors: [{ x: 0, y: 0, w: 1600, h: 900 }, { x: 1600, y: 0, w: 1280, h: 720 }] };
// The upper monitor's 720 rows are 721 scaled back at 1.1.
const STACKED = { width: 1600, height: 1620, monitors: [{ x: 0, y: 0, w: 1280, h: 720 }, { x: 0, y: 720, w: 1600, h: 900 }] };
const DPI_192 = 192 * 1024, DPI_96 = 96 * 1024;

// `image`: the clipboard JPEG's size in pixels, from the screens' own numbers;
// `code`: the exit status (1 unless given).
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
  // An ignored request waits for the focus to move to another client's window, then cancels.
  { name: 'an ignored whole-screen request, ended by a focus move', flag: 2, params: { CmdType: -1 }, moveFocus: true, code: 2, light: false },
  { name: 'an ignored rectangle request, ended by a focus move', flag: 1, rect: [10, 10, 300, 200], params: { CmdType: -1 }, moveFocus: true, code: 2, light: false },
  // A settings daemon's DPI (XSETTINGS Xft/DPI) is Qt's over the X resources' one.
  { name: 'a settings daemon at 192 DPI', flag: 1, rect: [10, 10, 300, 200], xsettings: [`Xft/DPI=int:${DPI_192}`], light: false, image: [600, 400] },
  { name: 'a settings daemon at 192 DPI over "Xft.dpi: 96"', flag: 1, rect: [10, 10, 300, 200], resources: 'Xft.dpi: 96\n', xsettings: [`Xft/DPI=int:${DPI_192}`], light: false, image: [600, 400] },
  {
    name: 'a settings daemon at 96 DPI with its font settings', flag: 2, extra: ['ZaveloMark'],
    xsettings: [`Xft/DPI=int:${DPI_96}`, 'Xft/Antialias=int:0', 'Xft/RGBA=str:rgb', 'Xft/HintStyle=str:hintfull'], light: true, image: [1280, 800],
  },
  // A fractional scale: the monitor under the pointer, and none of the pixels beyond it.
  { name: 'scale 1.5, the pointer on the first column of the right monitor', screen: SIDE_BY_SIDE, pointer: [1600, 100], flag: 2, env: { QT_SCALE_FACTOR: '1.5' }, light: true, image: [1280, 720] },
  { name: 'scale 1.5, the whole left monitor', screen: SIDE_BY_SIDE, pointer: [100, 100], flag: 2, env: { QT_SCALE_FACTOR: '1.5' }, light: true, image: [1600, 900] },
  { name: 'scale 1.1, the pointer on the first column of the right monitor', screen: SIDE_BY_SIDE, pointer: [1600, 100], flag: 2, env: { QT_SCALE_FACTOR: '1.1' }, light: true, image: [1280, 720] },
  { name: 'scale 1.1, the pointer on the first row of the lower monitor', screen: STACKED, pointer: [100, 720], flag: 2, env: { QT_SCALE_FACTOR: '1.1' }, light: true, image: [1600, 900] },
  { name: 'scale 1.1, the whole upper monitor', screen: STACKED, pointer: [100, 100], flag: 2, env: { QT_SCALE_FACTOR: '1.1' }, light: true, image: [1280, 720] },
  // Qt's X platform then makes one screen of the whole root.
  {
    name: 'QT_XCB_NO_XRANDR set', screen: { width: 3520, height: 1080, monitors: [{ x: 0, y: 0, w: 1600, h: 900 }, { x: 1600, y: 0, w: 1920, h: 1080 }] },
    pointer: [100, 100], flag: 2, env: { QT_XCB_NO_XRANDR: '1' }, light: false, image: [3520, 1080],
  },
  // The X screen $DISPLAY names is the program's; a pointer on another X
  // screen is on none of its screens, and the primary one is captured.
  {
    name: 'the pointer on the second X screen, beyond the first one\'s size', screen: { width: 1024, height: 768, moreScreens: [{ width: 1280, height: 800 }] },
    pointer: ['--screen', 1, 1100, 100], flag: 2, light: true, image: [1024, 768],
  },
  {
    name: 'the pointer on the second X screen, where the first one has its second monitor',
    screen: { width: 2304, height: 900, monitors: [{ x: 0, y: 0, w: 1280, h: 800 }, { x: 1280, y: 0, w: 1024, h: 900 }], moreScreens: [{ width: 2560, height: 900 }] },
    pointer: ['--screen', 1, 2000, 100], flag: 2, light: true, image: [1280, 800],
  },
  {
    name: 'the pointer between the monitors, where the second X screen has a monitor',
    screen: { width: 2304, height: 900, monitors: [{ x: 0, y: 0, w: 1280, h: 800 }, { x: 1280, y: 0, w: 1024, h: 900 }], moreScreens: [{ width: 2560, height: 900 }] },
    pointer: [100, 850], flag: 2, light: true, image: [1280, 800],
  },
  {
    name: '$DISPLAY naming the second X screen', screen: { width: 1024, height: 768, moreScreens: [{ width: 1280, height: 800 }] },
    displayScreen: 1, pointer: ['--screen', 1, 600, 600], flag: 2, light: false, image: [1280, 800],
  },
  { name: 'a screen DPI beyond the first 4 MiB of the X resources', flag: 1, rect: [10, 10, 300, 200], resources: hugeResources(), light: false, image: [600, 400] },
];

for (const c of cases) {
  test(`the light start does what the full start does: ${c.name}`, async () => {
    const x = await startX(c.screen ?? { width: 1280, height: 800 });
    const dir = tempDir();
    try {
      if (c.resources) execFileSync('xrdb', ['-nocpp', '-merge'], { env: x.env, input: c.resources, maxBuffer: 64 << 20 });
      if (c.xsettings) await settingsDaemon(x, c.xsettings);
      const [a, b] = await sampleWindows(x, [
        { x: 40, y: 30, w: 500, h: 300, color: '#20a040', title: 'a' },
        { x: 1500, y: 200, w: 300, h: 300, color: '#c02020', title: 'b' },
      ]);
      xdotool(x, 'mousemove', ...(c.pointer ?? [200, 200]));
      let paramFile = '';
      if (c.params) {
        paramFile = join(dir, 'params.json');
        writeFileSync(paramFile, JSON.stringify(c.params));
      }
      const [rx, ry, rw, rh] = c.rect ?? [0, 0, 0, 0];
      const arg = launchArg({ paramFile, result: join(dir, 'r.json'), flag: c.flag, x: rx, y: ry, w: rw, h: rh, extra: c.extra ?? [] });
      const env = { ...c.env, ...(c.displayScreen ? { DISPLAY: `${x.display}.${c.displayScreen}` } : {}) };
      const run = (more) => {
        if (c.moveFocus) xdotool(x, 'windowfocus', '--sync', a);
        return capture(x, dir, arg, { ...env, ...more }, c.moveFocus && (() => xdotool(x, 'windowfocus', '--sync', b)));
      };
      const light = await run({});
      const full = await run({ ZC_FULL_START: '1' });
      assert.equal(light.xPlatform, !c.light, 'which start ran');
      assert.equal(full.xPlatform, true);
      assert.equal(light.code, c.code ?? 1);
      assert.equal(light.code, full.code);
      assert.equal(light.log, full.log);
      assert.deepEqual(light.result, full.result);
      if (c.code === 2) {
        assert.equal(light.jpeg, null, 'a cancel put an image on the clipboard');
        assert.equal(full.jpeg, null, 'a cancel put an image on the clipboard');
        return;
      }
      assert.ok(light.jpeg && full.jpeg && light.jpeg.equals(full.jpeg), 'the clipboard images differ');
      if (c.image) {
        const file = join(dir, 'pasted.jpg');
        writeFileSync(file, full.jpeg);
        const { width, height } = decodeImage(x, file, dir);
        assert.deepEqual([width, height], c.image, 'the image size in pixels');
      }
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
