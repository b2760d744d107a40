// What the real server holds for clients that misbehave, and its small
// promises: replies bounded in bytes for a client that never reads, room for
// a well-behaved client under a flood of slow handshakes, one Host and one
// Origin per handshake, the bound port printed, port texts of digits only,
// warnings for origins that are nobody's, and no X traffic while idle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import crypto from 'node:crypto';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startX, stopX, sampleWindows, xdotool, waitFor, sleep, CAPTURE } from './lib.mjs';
import {
  startServer, stopServer, connect, greetedAndEchoed, requestFrame, processUse, listening, run, captureShown,
  PYTHON, HERE, GREETING, ECHO_REPLY,
} from './serverlib.mjs';

const SCREEN = { width: 1920, height: 1080 };
const AUTO_WHOLE = { CmdType: 0, AutoCaptureFlag: 2 };
const INTERACTIVE = { CmdType: 0, AutoCaptureFlag: 0 };
const MiB = 1024; // in KiB, as /proc counts

// A raw socket that completes the upgrade with the given header lines and
// resolves with the response's status line and the socket.
function handshake(port, lines) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let got = '';
    socket.on('error', reject);
    socket.on('connect', () => socket.write(['GET / HTTP/1.1', ...lines, '', ''].join('\r\n')));
    const onData = (d) => {
      got += d.toString('latin1');
      if (!got.includes('\r\n\r\n')) return;
      socket.off('data', onData);
      resolve({ status: got.slice(0, got.indexOf('\r\n')), socket });
    };
    socket.on('data', onData);
    socket.on('close', () => resolve({ status: got.slice(0, got.indexOf('\r\n')), socket }));
  });
}

const upgradeLines = ['Upgrade: websocket', 'Connection: Upgrade', 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==',
  'Sec-WebSocket-Version: 13'];

// A client frame: text, masked as a client must.
function textFrame(text) {
  const payload = Buffer.from(text);
  const mask = crypto.randomBytes(4);
  const head = payload.length < 126 ? Buffer.from([0x81, 0x80 | payload.length])
    : Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 255]);
  return Buffer.concat([head, mask, Buffer.from(payload.map((b, i) => b ^ mask[i % 4]))]);
}

// A client that upgrades and then never reads another byte.
async function nonReader(port) {
  const { status, socket } = await handshake(port, [`Host: 127.0.0.1:${port}`, ...upgradeLines]);
  assert.equal(status, 'HTTP/1.1 101 Switching Protocols');
  socket.pause();
  socket.on('error', () => {}); // the server ends it without a word
  return socket;
}

test('replies bounded in bytes, a flood of slow handshakes, one Host and one Origin', async (t) => {
  const x = await startX(SCREEN);
  let s;
  try {
    // Noise no JPEG makes small: a whole-screen reply is megabytes.
    await sampleWindows(x, [{ x: 0, y: 0, w: SCREEN.width, h: SCREEN.height, color: 'noise', title: 'noise' }]);
    s = await startServer(x, ['--allow-origin', 'https://app.example']);
    const [p1, p2] = s.ports;

    await t.test('a client that sends 64 whole-screen requests and reads nothing: closed, its memory given back', async () => {
      // Warm: the allocator's pools and the capture's buffers, as after any capture.
      const reader = await connect(p1);
      await reader.next();
      let replyBytes = 0;
      for (let i = 0; i < 3; i++) {
        reader.ws.send(requestFrame(AUTO_WHOLE));
        replyBytes = (await reader.next(30000)).length;
      }
      assert.ok(replyBytes > 8 << 20, `a whole-screen reply is ${replyBytes} bytes`);
      const before = processUse(s.proc.pid).rss;
      const BOUND = 64 * MiB; // two replies waiting and the buffers of a capture
      let peak = before;
      const sampler = setInterval(() => { peak = Math.max(peak, processUse(s.proc.pid).rss); }, 20);
      try {
        const client = await nonReader(p2);
        for (let i = 0; i < 64; i++) client.write(textFrame(requestFrame(AUTO_WHOLE)));
        // The server closes it, or its memory grows past any bound.
        await waitFor(() => /connection closed: \d+ bytes of replies wait unread/.test(s.stderr)
          || peak - before >= BOUND, 60000, 'the server to close the client that does not read');
        assert.ok(peak - before < BOUND, `resident memory grew by ${peak - before} KiB`);
        // The captures asked for before the close may still be running.
        await waitFor(() => processUse(s.proc.pid).rss - before < 16 * MiB, 30000,
          'resident memory to come back down').catch(() => {});
        client.destroy();
      } finally {
        clearInterval(sampler);
      }
      const after = processUse(s.proc.pid).rss;
      console.log(`resident memory: ${before} KiB before, at most ${peak} KiB while, ${after} KiB after `
        + `(a reply is ${replyBytes} bytes)`);
      // A few replies' worth at most, and back down once the client is gone.
      assert.ok(peak - before < BOUND, `resident memory grew by ${peak - before} KiB`);
      assert.ok(after - before < 16 * MiB, `resident memory stayed ${after - before} KiB up`);
      // The others are served as before.
      reader.ws.send(requestFrame(AUTO_WHOLE));
      assert.equal((await reader.next(30000)).length, replyBytes);
      await reader.close();
    });

    await t.test('300 slow handshakes: open connections and a new client are served, every time', async () => {
      const open = await connect(p1);
      assert.equal(await open.next(), GREETING);
      const flood = spawn(PYTHON, [join(HERE, 'server_slow.py'), '300', p1, p2], { stdio: ['pipe', 'pipe', 'inherit'] });
      let out = '';
      flood.stdout.on('data', (d) => { out += d; });
      try {
        await waitFor(() => out.includes('flooding'), 30000, 'the flood');
        await sleep(1500); // the slow ones have been there longer than a quick handshake takes
        for (let i = 0; i < 10; i++) {
          const c = await connect(s.ports[i % 2]);
          assert.ok(await greetedAndEchoed(c), `client ${i}`);
          c.ws.send(requestFrame(AUTO_WHOLE));
          const frame = await c.next(30000);
          assert.equal(JSON.parse(frame.slice(1)).Width, SCREEN.width, `client ${i}: its capture`);
          await c.close();
          open.ws.send('hello');
          assert.equal(await open.next(), ECHO_REPLY, `the open connection, after client ${i}`);
        }
      } finally {
        flood.stdin.end();
        await new Promise((r) => flood.on('exit', r));
      }
      const counts = JSON.parse(out.trim().split('\n').pop());
      assert.ok(counts.drops > 0, `the server dropped slow handshakes: ${JSON.stringify(counts)}`);
      await open.close();
    });

    await t.test('more than one Host (400) or Origin (403) is refused, whatever they say', async (tt) => {
      const host = `Host: 127.0.0.1:${p1}`;
      const cases = [
        ['one Host, an allowed Origin', [host, 'Origin: https://app.example'], '101 Switching Protocols'],
        ['the same Host twice', [host, host], '400 Bad Request'],
        ['a loopback Host, then a foreign one', [host, 'Host: evil.example'], '400 Bad Request'],
        ['a foreign Host, then a loopback one', ['Host: evil.example', host], '400 Bad Request'],
        ['an allowed Origin, then a foreign one', [host, 'Origin: https://app.example', 'Origin: https://evil.example'], '403 Forbidden'],
        ['an allowed Origin twice', [host, 'Origin: https://app.example', 'Origin: https://app.example'], '403 Forbidden'],
      ];
      for (const [name, lines, status] of cases) {
        await tt.test(name, async () => {
          const r = await handshake(p1, [...lines, ...upgradeLines]);
          r.socket.destroy();
          assert.equal(r.status, `HTTP/1.1 ${status}`);
        });
      }
    });
  } finally {
    if (s && !s.exited) s.proc.kill('SIGKILL');
    await stopX(x);
  }
});

// The main thread's context switches: each poll of the X server is one at
// least. A wait, yes, but what it shows is whether anything runs at all.
function mainThreadSwitches(pid) {
  const status = readFileSync(`/proc/${pid}/task/${pid}/status`, 'utf8');
  return Number(/\nvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1])
    + Number(/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
}

test('idle, the server asks the X server nothing; a shown capture still ends when another window takes the focus', async () => {
  const x = await startX({ width: 640, height: 480 });
  let s;
  try {
    const [other] = await sampleWindows(x, [{ x: 400, y: 300, w: 100, h: 100, color: '#00ff00', title: 'other' }]);
    s = await startServer(x);
    const c = await connect(s.ports[0]);
    await c.next();
    const idle = async (when) => {
      await sleep(500); // what the last capture left to do
      const start = mainThreadSwitches(s.proc.pid);
      await sleep(2000);
      const n = mainThreadSwitches(s.proc.pid) - start;
      assert.ok(n < 10, `${when}: the main thread ran ${n} times in 2 s`);
    };
    await idle('before any capture');
    c.ws.send(requestFrame(INTERACTIVE));
    await captureShown(x, s);
    xdotool(x, 'windowfocus', other);
    const frame = await c.next(10000);
    assert.equal(JSON.parse(frame.slice(1)).Type, 2, 'the focus loss cancelled the capture');
    await idle('after a capture');
    await c.close();
    await stopServer(s);
  } finally {
    if (s && !s.exited) s.proc.kill('SIGKILL');
    await stopX(x);
  }
});

test('--ports 0,0 prints the ports got; a port with a space is refused; nobody\'s origins are warned of', async () => {
  const x = await startX({ width: 640, height: 480 });
  const procs = [];
  try {
    const proc = spawn(CAPTURE, ['--server', '--ports', '0,0', '--allow-origin', 'null', '--allow-origin', 'file://',
      '--allow-origin', 'https://app.example'], { env: x.env, stdio: ['ignore', 'pipe', 'pipe'] });
    x.pids.push(proc.pid);
    procs.push(proc);
    let out = '', err = '';
    proc.stdout.on('data', (d) => { out += d; });
    proc.stderr.on('data', (d) => { err += d; });
    await waitFor(() => (out.match(/Started on port/g) ?? []).length === 2, 10000, 'both listeners');
    const ports = [...out.matchAll(/Started on port (\d+)\n/g)].map((m) => Number(m[1]));
    assert.ok(ports.every((p) => p > 0), out);
    assert.deepEqual(await listening(ports), ports.map((p) => `127.0.0.1:${p}`).sort());
    for (const p of ports) {
      const c = await connect(p);
      assert.ok(await greetedAndEchoed(c));
      await c.close();
    }
    for (const origin of ['null', 'file://'])
      assert.ok(err.includes(`warning: --allow-origin ${origin} is no one site's origin`), `${origin}:\n${err}`);
    assert.ok(!err.includes('warning: --allow-origin https://app.example'), err);
    proc.kill('SIGTERM');

    for (const ports of [' 32031,32032', '32031, 32032', '32031,32032 ', '+32031,32032']) {
      const r = await run(CAPTURE, ['--server', '--ports', ports]);
      assert.equal(r.code, 2, `"${ports}"`);
      assert.match(r.stderr, /--ports takes two port numbers/);
    }
  } finally {
    for (const p of procs) if (p.exitCode === null) p.kill('SIGKILL');
    await stopX(x);
  }
});
