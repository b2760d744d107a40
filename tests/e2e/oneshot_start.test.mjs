// The one-shot start through the real binary: the clipboard's serving child
// of a capture is made at the start of the run, and must hold nothing of the
// host's (its streams, its descriptors) nor outlive a capture with no image.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import {
  CAPTURE, startX, stopX, xdotool, tempDir, launchArg, waitFor, withTimeout, readJson, rmSync, servingChildren,
} from './lib.mjs';
import { clipboardJpeg } from './pixels.mjs';

let x, dir;
before(async () => { x = await startX({ width: 640, height: 480 }); dir = tempDir(); });
after(async () => { await stopX(x); rmSync(dir, { recursive: true, force: true }); });

const servers = () => servingChildren(x);

// The host's view: stdout and stderr are pipes it reads to their end, and
// descriptors 3 and 4 are pipes of its own the capture inherits.
function launch(args) {
  const proc = spawn(CAPTURE, args, { env: x.env, stdio: ['ignore', 'pipe', 'pipe', 'pipe', 'pipe'] });
  x.pids.push(proc.pid);
  const ended = (stream) => new Promise((resolve) => { stream.on('data', () => {}); stream.on('end', resolve); });
  const streamsEnd = Promise.all([ended(proc.stdout), ended(proc.stderr)]);
  const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  return { proc, streamsEnd, exited };
}

test('an automatic capture: the image is served by a child that holds nothing of the host', async () => {
  const result = join(dir, 'r.json');
  const run = launch([launchArg({ result, flag: 2 })]);
  assert.equal(await withTimeout(run.exited, 10000, 'exit'), 1);
  // The host reading our output sees it end with us, not with the child.
  await withTimeout(run.streamsEnd, 5000, 'the standard streams to end with the capture');
  assert.equal(readJson(result).Type, 1);
  const targets = execFileSync('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], { env: x.env, encoding: 'utf8' });
  assert.match(targets, /image\/jpeg/);

  const found = servers();
  assert.equal(found.length, 1, `serving children: ${found}`);
  const pid = found[0];
  x.pids.push(pid);
  const descriptors = () =>
    Object.fromEntries(readdirSync(`/proc/${pid}/fd`).map((fd) => [fd, readlinkSync(`/proc/${pid}/fd/${fd}`)]));
  // Its channel to the capture closes just after the answer.
  await waitFor(() => Object.keys(descriptors()).length <= 4, 5000,
    () => `the channel to close: ${JSON.stringify(descriptors())}`);
  const fds = descriptors();
  for (const fd of ['0', '1', '2']) assert.equal(fds[fd], '/dev/null', `descriptor ${fd}: ${JSON.stringify(fds)}`);
  const others = Object.entries(fds).filter(([fd]) => !['0', '1', '2'].includes(fd));
  assert.equal(others.length, 1, `descriptors: ${JSON.stringify(fds)}`);
  assert.match(others[0][1], /^socket:/, 'the one other descriptor is the X connection');
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  assert.equal(Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[3]), pid, 'session leader');
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  assert.match(status, /^SigBlk:\s+0+$/m, 'no signal blocked');
  // The JPEG it serves is the capture's: the same bytes a second time.
  const a = clipboardJpeg(x);
  const b = clipboardJpeg(x);
  assert.deepEqual([...a.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  assert.ok(a.equals(b));
});

test('a capture cancelled with Escape leaves no serving child and keeps the clipboard', async () => {
  const before = clipboardJpeg(x);
  const held = servers();
  const result = join(dir, 'cancel.json');
  const run = launch([launchArg({ result, flag: 0 })]);
  // The window is up once the capture has logged its grab.
  let err = '', exited = false;
  run.proc.stderr.on('data', (d) => { err += d; });
  run.exited.then(() => { exited = true; });
  await waitFor(() => err.includes('CGWindowListCreate count'), 10000, 'the grab');
  // Escape until the window has the keyboard and the capture ends.
  await waitFor(() => { if (!exited) xdotool(x, 'key', 'Escape'); return exited; }, 10000, 'the cancel');
  assert.equal(await run.exited, 2);
  assert.equal(readJson(result).Type, 2);
  await withTimeout(run.streamsEnd, 5000, 'the standard streams to end with the capture');
  // The child made for this capture got no image and ended; the one that
  // served the earlier image still does.
  await waitFor(() => servers().filter((p) => !held.includes(p)).length === 0, 10000, 'the unused child to end');
  assert.deepEqual(servers(), held);
  const after = clipboardJpeg(x);
  assert.ok(after.equals(before), 'the clipboard keeps the earlier image');
});
