// The X11 clipboard of the platform layer, through a writer that puts a JPEG
// on the clipboard and exits at once, read back with xclip as another
// application would paste it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { BIN, startX, stopX, tempDir, waitFor, alive, withTimeout, rmSync, servingChildren } from './lib.mjs';
import { decodeImage } from './pixels.mjs';

const PUT = join(BIN, 'zc_clipboard_put');

let x, dir;
// A small picture goes in one property, a large one in pieces (INCR).
const pictures = [
  { name: 'a small picture', w: 100, h: 50 },
  { name: 'a picture larger than one transfer piece', w: 1200, h: 800 },
];
// The same kind of picture as a capture encodes it: full colour resolution,
// strips joined by restart markers.
const captured = { name: "a picture from the capture's encoder", w: 1200, h: 800, make: '--make-capture' };
// A whole 4K screen's capture: its PNG takes long enough to make that a
// paste at once after the writer's exit is sent while it is being made.
const screen4k = { name: "a 4K screen from the capture's encoder, pasted at once", w: 3840, h: 2160, make: '--make-capture' };

before(async () => {
  x = await startX({ width: 640, height: 480 });
  dir = tempDir();
  for (const p of [...pictures, captured, screen4k]) {
    p.file = join(dir, `${p.w}x${p.h}${p.make ?? ''}.jpg`);
    execFileSync(PUT, [p.make ?? '--make', p.w, p.h, p.file]);
    p.bytes = readFileSync(p.file);
  }
  assert.ok(pictures[0].bytes.length < 256 * 1024 && pictures[1].bytes.length > 256 * 1024, 'picture sizes');
});
after(async () => { await stopX(x); rmSync(dir, { recursive: true, force: true }); });

// Runs the writer; resolves once it has exited and its standard output has
// ended, with the serving child's pid.
async function put(display, file, { prepared = false } = {}) {
  const proc = spawn(PUT, [...(prepared ? ['--prepared'] : []), file], { env: display.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  const stdoutEnded = new Promise((r) => proc.stdout.on('close', r));
  const exited = new Promise((r) => proc.on('exit', (code) => r(code)));
  const code = await withTimeout(exited, 10000, 'writer exit');
  await withTimeout(stdoutEnded, 10000, "end of the writer's standard output");
  assert.equal(code, 0, `writer: ${out}`);
  const m = /^served (\d+)$/m.exec(out);
  assert.ok(m, `writer output: ${out}`);
  const pid = Number(m[1]);
  display.pids.push(pid);
  return pid;
}

function paste(display, target) {
  return execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'],
    { env: display.env, timeout: 20000, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
}

// The chunks of a PNG after its signature: [{ type, data }].
function pngChunks(buf) {
  const chunks = [];
  for (let pos = 8; pos < buf.length;) {
    const len = buf.readUInt32BE(pos);
    chunks.push({ type: buf.toString('latin1', pos + 4, pos + 8), data: buf.subarray(pos + 8, pos + 8 + len) });
    pos += 12 + len;
  }
  return chunks;
}

// Width, height and pixel data length of a PNG, its image data inflated.
function decodePng(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (const { type, data } of pngChunks(buf)) {
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      assert.equal(data[8], 8, 'bit depth');
      channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[data[9]];
    } else if (type === 'IDAT') {
      idat.push(data);
    }
  }
  const pixels = inflateSync(Buffer.concat(idat));
  return { width, height, rowsOk: pixels.length === height * (1 + width * channels) };
}

// The writer starts its serving child when it writes, or ahead of time.
const writes = pictures.flatMap((picture) => [
  { picture, prepared: false, how: '' },
  { picture, prepared: true, how: ' (child started ahead)' },
]);

for (const { picture: p, prepared, how } of writes) {
  test(`${p.name} stays pasteable after the writer has exited${how}`, async () => {
    const pid = await put(x, p.file, { prepared });
    assert.ok(alive(pid), 'the serving child runs');
    const targets = paste(x, 'TARGETS').toString().split('\n');
    assert.ok(targets.includes('image/jpeg'), `targets: ${targets}`);
    assert.ok(targets.includes('image/png'), `targets: ${targets}`);
    assert.ok(paste(x, 'image/jpeg').equals(p.bytes), 'image/jpeg is the JPEG data unchanged');
    const png = decodePng(paste(x, 'image/png'));
    assert.deepEqual(png, { width: p.w, height: p.h, rowsOk: true });
    // The PNG is made once; a second paste gets the same bytes.
    assert.ok(paste(x, 'image/png').equals(paste(x, 'image/png')));
  });
}

// The pixels of an RGB PNG, unfiltered here (all five filter types): "W H"
// and W x H x 3 bytes, rows from the top, as decodeImage gives a JPEG's.
function pngPixels(buf) {
  const chunks = pngChunks(buf);
  const ihdr = chunks.find((c) => c.type === 'IHDR').data;
  const width = ihdr.readUInt32BE(0), height = ihdr.readUInt32BE(4);
  assert.deepEqual([ihdr[8], ihdr[9], ihdr[12]], [8, 2, 0], '8-bit RGB, not interlaced');
  const raw = inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= 3 ? out[y * stride + i - 3] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? out[(y - 1) * stride + i - 3] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      assert.notEqual(predictor, undefined, `filter type ${filter} of row ${y}`);
      out[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, data: out };
}

// The image/png flavour is the image/jpeg flavour's pixels, losslessly: for
// JPEGs of Qt's writer (subsampled colour, decoded in one piece) and of the
// capture's encoder (decoded strip by strip); the 4K one's PNG pasted first.
for (const p of [...pictures, captured, screen4k]) {
  test(`the image/png flavour holds exactly the pixels of the image/jpeg flavour: ${p.name}`, async () => {
    await put(x, p.file);
    const pngFirst = p === screen4k ? paste(x, 'image/png') : null;
    const jpegFile = join(dir, `pasted-${p.w}x${p.h}.jpg`);
    writeFileSync(jpegFile, paste(x, 'image/jpeg'));
    const fromJpeg = decodeImage(x, jpegFile, dir);
    const fromPng = pngPixels(pngFirst ?? paste(x, 'image/png'));
    assert.deepEqual([fromPng.width, fromPng.height], [p.w, p.h]);
    let differing = 0;
    for (let i = 0; i < fromJpeg.data.length; i++) differing += fromJpeg.data[i] !== fromPng.data[i];
    assert.equal(differing, 0, `${differing} of ${fromJpeg.data.length} bytes differ`);
  });
}

test('a child started ahead that never gets data ends with the writer', async () => {
  const own = await startX({ width: 320, height: 240 });
  try {
    const r = execFileSync(PUT, ['--prepare-only'], { env: own.env, encoding: 'utf8' });
    assert.equal(r.trim(), 'prepared');
    await waitFor(() => servingChildren(own).length === 0, 10000, 'the prepared child to end');
    assert.throws(() => paste(own, 'TARGETS'), 'nothing on the clipboard');
  } finally {
    await stopX(own);
  }
});

test('a target that is not offered is refused', async () => {
  await put(x, pictures[0].file);
  assert.throws(() => paste(x, 'text/plain'));
});

test('the serving child holds none of the writer\'s descriptors and has its own session', async () => {
  const pid = await put(x, pictures[0].file);
  const descriptors = () =>
    Object.fromEntries(readdirSync(`/proc/${pid}/fd`).map((fd) => [fd, readlinkSync(`/proc/${pid}/fd/${fd}`)]));
  // The child answers the writer on its channel and closes it just after:
  // give it that moment before looking.
  await waitFor(() => Object.keys(descriptors()).length <= 4, 5000,
    () => `the channel to the writer to close: ${JSON.stringify(descriptors())}`);
  const fds = descriptors();
  for (const fd of ['0', '1', '2']) assert.equal(fds[fd], '/dev/null', `descriptor ${fd}`);
  const others = Object.entries(fds).filter(([fd]) => !['0', '1', '2'].includes(fd));
  assert.equal(others.length, 1, `descriptors: ${JSON.stringify(fds)}`);
  assert.match(others[0][1], /^socket:/, 'the one other descriptor is the X connection');
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  assert.equal(Number(fields[3]), pid, 'session leader');
  assert.equal(readlinkSync(`/proc/${pid}/cwd`), '/');
});

test('another client copying ends the serving child', async () => {
  const pid = await put(x, pictures[0].file);
  const other = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { env: x.env, stdio: ['pipe', 'ignore', 'ignore'] });
  x.pids.push(other.pid);
  other.stdin.end('hi');
  await waitFor(() => !alive(pid), 10000, 'the serving child to end');
  assert.equal(paste(x, 'UTF8_STRING').toString(), 'hi');
  other.kill('SIGTERM');
});

test('a second image replaces the first and ends its server', async () => {
  const first = await put(x, pictures[0].file);
  const second = await put(x, pictures[1].file);
  await waitFor(() => !alive(first), 10000, 'the first server to end');
  assert.ok(alive(second));
  assert.ok(paste(x, 'image/jpeg').equals(pictures[1].bytes));
});

test('the serving child ends with the X server', async () => {
  const own = await startX({ width: 320, height: 240 });
  try {
    const pid = await put(own, pictures[0].file);
    assert.ok(alive(pid));
    own.pids.splice(own.pids.indexOf(pid), 1); // let it end by itself
    await stopX(own);
    await waitFor(() => !alive(pid), 10000, 'the serving child to end');
  } finally {
    if (own.proc.exitCode === null) await stopX(own);
  }
});

// Where a clipboard manager runs, the serving child hands the images over
// and ends; a manager that cannot save them leaves the child serving.
const managers = [
  { name: 'a clipboard manager that saves', args: [], handsOver: true },
  { name: 'a clipboard manager that saves through one MULTIPLE request', args: ['--multiple'], handsOver: true },
  { name: 'a clipboard manager that refuses', args: ['--refuse'], handsOver: false },
];

for (const m of managers) {
  test(`with ${m.name}`, async () => {
    const own = await startX({ width: 320, height: 240 });
    try {
      const manager = spawn(join(BIN, 'zc_clipboard_manager'), m.args, { env: own.env, stdio: ['ignore', 'pipe', 'ignore'] });
      own.pids.push(manager.pid);
      let said = '';
      manager.stdout.on('data', (d) => { said += d; });
      await waitFor(() => said.includes('ready\n'), 10000, 'clipboard manager');
      const big = pictures[1];
      const pid = await put(own, big.file);
      if (m.handsOver) {
        await waitFor(() => !alive(pid), 10000, 'the serving child to end after the hand-over');
        assert.match(said, new RegExp(`^saved image/jpeg ${big.bytes.length}$`, 'm'));
        assert.match(said, /^saved image\/png \d+$/m);
        assert.match(said, /^took CLIPBOARD$/m);
      } else {
        assert.ok(alive(pid), 'still serving');
        assert.doesNotMatch(said, /saved/);
      }
      // Either way the image can be pasted.
      assert.ok(paste(own, 'image/jpeg').equals(big.bytes));
      assert.deepEqual(decodePng(paste(own, 'image/png')), { width: big.w, height: big.h, rowsOk: true });
    } finally {
      await stopX(own);
    }
  });
}
