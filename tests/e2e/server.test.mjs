// The command server through the real binary on Xvfb, spoken to by
// independent clients: Node's ws, python-websockets, autobahn's broken
// frames and curl.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, waitFor, withTimeout, tempDir, servingChildren, CAPTURE,
} from './lib.mjs';
import { decodeImage, pixel, isNear, screenShot, dim } from './pixels.mjs';
import {
  startServer, stopServer, connect, greetedAndEchoed, requestFrame, python, run, processUse, listening,
  captureWindow, captureShown, captureHidden, GREETING, ECHO_REPLY,
} from './serverlib.mjs';

const SCREEN = { width: 1920, height: 1080 };
const WINDOW = { x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'target' };
const AUTO_WHOLE = { CmdType: 0, AutoCaptureFlag: 2 };
const INTERACTIVE = { CmdType: 0, AutoCaptureFlag: 0 };

const sends = (s) => s.stdout.split('\n').filter((l) => l === 'send').length;

function reply(frame) {
  assert.equal(frame[0], '1');
  assert.match(frame, /\n/); // pretty-printed
  return JSON.parse(frame.slice(1));
}

test('command server', async (t) => {
  const x = await startX(SCREEN);
  let s;
  try {
    await sampleWindows(x, [WINDOW]);
    xdotool(x, 'mousemove', 1000, 600);
    s = await startServer(x);
    const [p1, p2] = s.ports;

    await t.test('both ports listen on 127.0.0.1 only', async () => {
      assert.deepEqual(await listening(s.ports), [`127.0.0.1:${p1}`, `127.0.0.1:${p2}`]);
    });

    await t.test('one greeting per handshake; the echo byte for byte, a thousand times (python-websockets)', async () => {
      for (const port of s.ports) {
        const c = await connect(port);
        assert.equal(await c.next(), GREETING);
        c.ws.send('hello');
        assert.equal(await c.next(), ECHO_REPLY); // nothing came between
        await c.close();
        const r = await python('server_client.py', 'echo', port, 1000);
        assert.deepEqual(r, { greeting: GREETING, replies: [ECHO_REPLY] });
      }
    });

    await t.test('an automatic whole-screen request: a JPEG of the screen', async () => {
      const r = await python('server_client.py', 'request', p1, JSON.stringify(AUTO_WHOLE));
      assert.equal(r.lead, '1');
      assert.deepEqual(r.reply, {
        Type: 1, x: 0, y: 0, Width: 1920, Height: 1080, Info: '{"btnname":"finish"}', Result: 0,
        command: 'CaptureCommand', LocalPath: '', Ver: '1.0.0.2', jpeg: [1920, 1080],
      });
      assert.equal(captureWindow(x, s), '');
      assert.ok(!s.exited, 'the process keeps running');
    });

    await t.test('one capture after another shows the screen as it is at each request', async () => {
      // The screen's pixels change between the captures; no capture may
      // show an earlier one's, interactive ones in between included.
      const dir = tempDir();
      const c = await connect(p1);
      await c.next();
      try {
        const colours = [[200, 40, 40], [40, 200, 40], [40, 40, 200], [220, 220, 40]];
        for (const [i, colour] of colours.entries()) {
          const hex = '#' + colour.map((v) => v.toString(16).padStart(2, '0')).join('');
          execFileSync('xsetroot', ['-solid', hex], { env: x.env });
          if (i % 2 === 1) {
            c.ws.send(requestFrame(INTERACTIVE));
            await captureShown(x, s);
            xdotool(x, 'key', 'Escape');
            assert.equal(reply(await c.next()).Type, 2);
            await captureHidden(x, s);
          }
          c.ws.send(requestFrame(AUTO_WHOLE));
          const r = reply(await c.next());
          const file = join(dir, `capture-${i}.jpg`);
          writeFileSync(file, Buffer.from(r.Content, 'base64'));
          const img = decodeImage(x, file, dir);
          assert.ok(isNear(pixel(img, 1500, 900), colour), `capture ${i}: ${pixel(img, 1500, 900)} for ${colour}`);
          assert.ok(isNear(pixel(img, 250, 200), [255, 0, 0]), `capture ${i}: the window`);
        }
      } finally {
        await c.close();
        rmSync(dir, { recursive: true, force: true });
      }
    });

    await t.test('idle, it gives back its pictures and shared memory; the next captures are whole all the same', async () => {
      // The grab's segments and the window's buffer are shared memory: an
      // idle server holds none. A capture shown across the release's moment
      // keeps what it draws from, and the window paints its new screen
      // after its buffer was let go.
      const shared = () => Number(/RssShmem:\s+(\d+)/.exec(readFileSync(`/proc/${s.proc.pid}/status`, 'utf8'))[1]);
      const released = () => waitFor(() => shared() === 0, 10000, () => `no shared memory held (${shared()} KiB)`);
      const dir = tempDir();
      const c = await connect(p1);
      await c.next();
      try {
        await released();
        const colour = [60, 120, 180];
        execFileSync('xsetroot', ['-solid', '#3c78b4'], { env: x.env });
        // The pointer over the window: it is proposed, the rest is dimmed.
        xdotool(x, 'mousemove', 250, 200);
        // The pixel at (1500, 900), away from the window and the magnifier,
        // and one inside the window.
        const shows = async (what, far) => {
          let seen;
          await waitFor(() => {
            const root = screenShot(x, dir);
            seen = [pixel(root, 1500, 900), pixel(root, 150, 260)];
            return isNear(seen[0], far, 4) && isNear(seen[1], [255, 0, 0], 4);
          }, 10000, () => `${what}: ${JSON.stringify(seen)}, not ${JSON.stringify([far, [255, 0, 0]])}`);
        };
        c.ws.send(requestFrame(INTERACTIVE));
        await captureShown(x, s);
        await shows('the window proposed after the release', dim(colour));
        xdotool(x, 'key', 'Escape');
        assert.equal(reply(await c.next()).Type, 2);
        await captureHidden(x, s);
        // At once the next: the release's second, counted from the end of
        // the one before, passes while it is shown; then the pointer leaves
        // the window and the whole screen is proposed.
        c.ws.send(requestFrame(INTERACTIVE));
        await captureShown(x, s);
        await new Promise((r) => setTimeout(r, 1500));
        xdotool(x, 'mousemove', 1000, 600);
        await shows('the whole screen proposed, shown across the release', colour);
        xdotool(x, 'key', 'Escape');
        assert.equal(reply(await c.next()).Type, 2);
        await captureHidden(x, s);

        await released();
        c.ws.send(requestFrame(AUTO_WHOLE));
        const r = reply(await c.next());
        const file = join(dir, 'after-release.jpg');
        writeFileSync(file, Buffer.from(r.Content, 'base64'));
        const img = decodeImage(x, file, dir);
        assert.ok(isNear(pixel(img, 1500, 900), colour), `the screen: ${pixel(img, 1500, 900)}`);
        assert.ok(isNear(pixel(img, 250, 200), [255, 0, 0]), 'the window');
      } finally {
        await c.close();
        rmSync(dir, { recursive: true, force: true });
      }
    });

    await t.test('an interactive request, driven with xdotool', async () => {
      const c = await connect(p2);
      await c.next();
      c.ws.send(requestFrame(INTERACTIVE));
      await captureShown(x, s);
      xdotool(x, 'mousemove', 200, 200);
      xdotool(x, 'click', 1);
      await waitFor(() => s.stderr.includes(`start position: {200, ${SCREEN.height - 200}}`), 10000, 'the click');
      xdotool(x, 'key', 'Return');
      const r = reply(await c.next());
      assert.deepEqual([r.Type, r.x, r.y, r.Width, r.Height, r.Info], [1, 100, 100, 300, 200, '{"btnname":"finish"}'],
        `the server's last lines:\n${s.stderr.slice(-2000)}`);
      assert.ok(Buffer.from(r.Content, 'base64').subarray(0, 2).equals(Buffer.from([0xff, 0xd8])));
      await captureHidden(x, s);
      await c.close();
    });

    await t.test('a request that does not read: a capture with the defaults, answered', async (tt) => {
      const cases = [
        ['JSON that does not parse', '0{"CmdType":0,', null],
        ['escapes that are not UTF-8', '0%7B%22CmdType%22%3A0%2C%22SetSaveName%22%3A%22%FF%22%7D',
          'request escapes are not UTF-8: the capture runs with the defaults'],
      ];
      for (const [name, frame, logLine] of cases) {
        await tt.test(name, async () => {
          const c = await connect(p1);
          await c.next();
          c.ws.send(frame);
          await captureShown(x, s); // the defaults: interactive
          xdotool(x, 'key', 'Escape');
          const r = reply(await c.next());
          assert.deepEqual([r.Type, r.Content, r.Info], [2, '', '{"btnname":""}']);
          // The log line and the reply come on different pipes: either may be read first.
          if (logLine) await waitFor(() => s.stderr.includes(logLine), 10000, `the log line "${logLine}"`);
          await captureHidden(x, s);
          await c.close();
        });
      }
    });

    await t.test('a requester that closes gets nothing; of two requesters only the later is answered', async () => {
      const gone = await connect(p1);
      await gone.next();
      gone.ws.send(requestFrame(INTERACTIVE));
      await captureShown(x, s);
      await gone.close();
      const before = sends(s);
      const alive = await connect(p1);
      assert.ok(await greetedAndEchoed(alive)); // the close has been seen
      xdotool(x, 'key', 'Escape');
      await captureHidden(x, s);
      // A later request's reply comes after the dropped result would have
      // gone, and its "send" line after that one's: once the line of the
      // reply is read, every line before it is.
      alive.ws.send(requestFrame(AUTO_WHOLE));
      assert.equal(reply(await alive.next()).Type, 1, 'the later request\'s own reply, nothing before it');
      await waitFor(() => sends(s) > before, 10000, 'the reply\'s "send" line');
      assert.equal(sends(s), before + 1, 'the dropped result was not sent');

      const first = await connect(p1);
      const later = await connect(p2);
      await first.next();
      await later.next();
      first.ws.send(requestFrame(INTERACTIVE));
      await captureShown(x, s);
      later.ws.send(requestFrame({ ...INTERACTIVE, SetSaveName: 'later' }));
      await waitFor(() => s.stderr.includes('"SetSaveName":"later"'), 10000, 'the later request');
      await captureShown(x, s);
      xdotool(x, 'key', 'Escape');
      assert.equal(reply(await later.next()).Type, 2);
      first.ws.send('hello');
      assert.equal(await first.next(), ECHO_REPLY);

      // and the next request works
      alive.ws.send(requestFrame(AUTO_WHOLE));
      assert.equal(reply(await alive.next()).Type, 1);
      await Promise.all([first.close(), later.close(), alive.close()]);
    });

    await t.test('broken frames fail the connection with the right code (autobahn); others go on', async () => {
      const codes = await python('server_frames.py', p1);
      assert.deepEqual(codes, {
        'reserved bits': 1002, 'reserved data opcode': 1002, 'reserved control opcode': 1002,
        'fragmented ping': 1002, '126-byte ping': 1002, 'continuation without a start': 1002,
        'invalid UTF-8 text': 1007, 'bad close code': 1002, 'unmasked client frame': 1002,
        'close reason not UTF-8': 1007, 'close reason in UTF-8': 1000,
      });
      const c = await connect(p1);
      assert.ok(await greetedAndEchoed(c));
      await c.close();
    });

    await t.test('handshakes refused, plain HTTP unanswered, large messages closed (curl, python-websockets)', async (tt) => {
      const upgrade = ['-H', 'Upgrade: websocket', '-H', 'Connection: Upgrade',
        '-H', 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==', '-H', 'Sec-WebSocket-Version: 13'];
      const curl = (...args) => run('curl', ['-s', '-m', '3', '-o', '/dev/null', '-w', '%{http_code}', ...args]);
      const cases = [
        ['a browser Origin', [...upgrade, '-H', 'Origin: https://evil.example', `http://127.0.0.1:${p1}/`], '403'],
        ['a foreign Host', [...upgrade, '-H', `Host: rebound.evil.example:${p1}`, `http://127.0.0.1:${p1}/`], '403'],
        ['no Origin, a loopback Host', [...upgrade, `http://localhost:${p1}/`], '101'],
      ];
      for (const [name, args, status] of cases) {
        await tt.test(name, async () => {
          assert.equal((await curl(...args)).stdout, status);
        });
      }
      await tt.test('a plain HTTP GET gets no response', async () => {
        const r = await run('curl', ['-s', '-m', '3', '-i', `http://127.0.0.1:${p1}/`]);
        assert.equal(r.stdout, '');
        assert.equal(r.code, 52); // the connection ends with no reply
      });
      await tt.test('a 2 MiB message is closed with 1009', async () => {
        assert.deepEqual(await python('server_client.py', 'toobig', p1, 2 << 20), { code: 1009 });
      });
      await tt.test('half a handshake blocks nobody', async () => {
        const half = net.connect(p1, '127.0.0.1');
        await new Promise((r) => half.on('connect', r));
        half.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n');
        const c = await connect(p1);
        assert.ok(await greetedAndEchoed(c));
        await c.close();
        half.destroy();
      });
    });

    await t.test('200 clients at once are greeted and echoed while a capture runs', async () => {
      const requester = await connect(p2);
      await requester.next();
      requester.ws.send(requestFrame(INTERACTIVE));
      await captureShown(x, s);
      const clients = await Promise.all(Array.from({ length: 200 }, (_, i) => connect(s.ports[i % 2])));
      const ok = await Promise.all(clients.map(greetedAndEchoed));
      assert.equal(ok.filter(Boolean).length, 200);
      await Promise.all(clients.map((c) => c.close()));
      xdotool(x, 'key', 'Escape');
      assert.equal(reply(await requester.next()).Type, 2);
      await requester.close();
    });

    await t.test('10,000 connect-and-close cycles leave descriptors and memory where they were', async () => {
      const cycles = async (n) => {
        for (let i = 0; i < n; i += 50)
          await Promise.all(Array.from({ length: 50 }, async (_, j) => {
            const c = await connect(s.ports[j % 2]);
            await c.next();
            await c.close();
          }));
      };
      await cycles(500); // warm: allocator pools, the first threads' stacks
      // Closes finish on the server's threads a little after the clients
      // see them, and a connection of the warm-up may still be closing when
      // the first count is taken: what counts is that nothing was left open.
      const settle = async (want) => waitFor(() => processUse(s.proc.pid).fds <= want, 30000,
        () => `descriptors to settle at ${want}: ${processUse(s.proc.pid).fds} open`);
      const before = processUse(s.proc.pid);
      await cycles(10000);
      await settle(before.fds);
      const after = processUse(s.proc.pid);
      assert.ok(after.fds <= before.fds, `descriptors: ${before.fds} before, ${after.fds} after`);
      assert.ok(after.rss - before.rss < 8 * 1024, `resident memory grew by ${after.rss - before.rss} KiB`);
      const c = await connect(p1);
      assert.ok(await greetedAndEchoed(c));
      await c.close();
    });

    await t.test('SIGTERM: listeners closed, connections closed with 1001, no window left, status 0', async () => {
      const clients = await Promise.all([connect(p1), connect(p2), connect(p1)]);
      for (const c of clients) await c.next();
      clients[0].ws.send(requestFrame(INTERACTIVE));
      await captureShown(x, s);
      const codes = Promise.all(clients.map((c) => c.closeCode()));
      s.proc.kill('SIGTERM');
      assert.deepEqual(await withTimeout(codes, 10000, 'the closes'), [1001, 1001, 1001]);
      assert.deepEqual(await withTimeout(s.done, 10000, 'the process to end'), { code: 0, signal: null });
      assert.equal(captureWindow(x, s), '');
      assert.deepEqual(await listening(s.ports), []);
    });
  } finally {
    if (s && !s.exited) s.proc.kill('SIGKILL');
    await stopX(x);
  }
});

const paste = (x, target) => execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'],
  { env: x.env, timeout: 20000, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });

test('the server serves the clipboard itself, takes it back from another client, and leaves the last image at its end', async () => {
  const x = await startX({ width: 640, height: 480 });
  try {
    const s = await startServer(x);
    const c = await connect(s.ports[0]);
    await c.next();
    let jpeg;
    for (const [i, colour] of ['#c83232', '#32c832', '#3232c8'].entries()) {
      if (i === 1) {
        // Another client copies text in between.
        const other = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { env: x.env, stdio: ['pipe', 'ignore', 'ignore'] });
        x.pids.push(other.pid);
        other.stdin.end('hi');
        await waitFor(() => { try { return paste(x, 'UTF8_STRING').toString() === 'hi'; } catch { return false; } },
          10000, 'the other client to own the clipboard');
      }
      execFileSync('xsetroot', ['-solid', colour], { env: x.env });
      c.ws.send(requestFrame(AUTO_WHOLE));
      jpeg = Buffer.from(reply(await c.next()).Content, 'base64');
      assert.ok(paste(x, 'image/jpeg').equals(jpeg), `capture ${i}: the clipboard holds the reply's picture`);
      assert.deepEqual(servingChildren(x), [], 'no child serves it');
    }
    assert.ok(paste(x, 'image/png').subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
    await c.close();
    s.proc.kill('SIGTERM');
    assert.deepEqual(await withTimeout(s.done, 10000, 'the process to end'), { code: 0, signal: null });
    assert.ok(paste(x, 'image/jpeg').equals(jpeg), 'the last picture stays after the server');
    assert.equal(servingChildren(x).length, 1);
  } finally {
    await stopX(x);
  }
});

test('SIGINT stops an idle server cleanly too', async () => {
  const x = await startX({ width: 640, height: 480 });
  try {
    const s = await startServer(x);
    const c = await connect(s.ports[0]);
    await c.next();
    s.proc.kill('SIGINT');
    assert.equal(await c.closeCode(), 1001);
    assert.deepEqual(await withTimeout(s.done, 10000, 'the process to end'), { code: 0, signal: null });
  } finally {
    await stopX(x);
  }
});

test('--listen on another address warns; the Host check is off there, the Origin check is not', async () => {
  const x = await startX({ width: 640, height: 480 });
  try {
    const s = await startServer(x, ['--listen', '0.0.0.0']);
    const [p1] = s.ports;
    assert.match(s.stderr, /warning: listening on 0\.0\.0\.0, which is not a loopback address/);
    assert.deepEqual(await listening(s.ports), [`0.0.0.0:${p1}`, `0.0.0.0:${p1 + 1}`]);
    const upgrade = ['-s', '-m', '3', '-o', '/dev/null', '-w', '%{http_code}', '-H', 'Upgrade: websocket',
      '-H', 'Connection: Upgrade', '-H', 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==', '-H', 'Sec-WebSocket-Version: 13'];
    assert.equal((await run('curl', [...upgrade, '-H', `Host: capture.lan:${p1}`, `http://127.0.0.1:${p1}/`])).stdout, '101');
    assert.equal((await run('curl', [...upgrade, '-H', 'Origin: https://evil.example', `http://127.0.0.1:${p1}/`])).stdout, '403');
    await stopServer(s);
  } finally {
    await stopX(x);
  }
});

test('a port in use: "mg_bind failed", the other listener serves; an empty second port; no port at all', async () => {
  const x = await startX({ width: 640, height: 480 });
  const first = await startServer(x);
  const spawnOn = (ports) => {
    const proc = spawn(CAPTURE, ['--server', '--ports', ports], { env: x.env, stdio: ['ignore', 'pipe', 'pipe'] });
    x.pids.push(proc.pid);
    const s = { proc, stdout: '', stderr: '' };
    proc.stdout.on('data', (d) => { s.stdout += d; });
    proc.stderr.on('data', (d) => { s.stderr += d; });
    s.done = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
    return s;
  };
  try {
    const [taken, takenToo] = first.ports;
    const free = takenToo + 1;
    const half = spawnOn(`${taken},${free}`);
    await waitFor(() => half.stdout.includes(`Started on port ${free}`), 10000, 'the second listener');
    assert.ok(half.stdout.includes(`mg_bind failed: ${taken}\n`), half.stdout);
    const c = await connect(free);
    assert.ok(await greetedAndEchoed(c));
    await c.close();
    half.proc.kill('SIGTERM');
    assert.equal(await half.done, 0);

    const one = spawnOn(`${free},`);
    await waitFor(() => one.stdout.includes('s_https_port is empty'), 10000, 'the second listener to give up');
    assert.ok(one.stdout.includes(`Started on port ${free}\n`));
    one.proc.kill('SIGTERM');
    assert.equal(await one.done, 0);

    const none = spawnOn(`${taken},${takenToo}`);
    assert.equal(await withTimeout(none.done, 10000, 'the server to give up'), 1);
    assert.match(none.stdout, new RegExp(`mg_bind failed: ${taken}\n[^]*mg_bind failed: ${takenToo}\n`));
    assert.match(none.stderr, /no port to listen on/);
  } finally {
    await stopServer(first);
    await stopX(x);
  }
});

test('the options: --help lists them, a wrong one is refused', async () => {
  const help = await run(CAPTURE, ['--help']);
  assert.equal(help.code, 0);
  for (const option of ['--server', '--ports P1,P2', '--listen ADDRESS', '--allow-origin ORIGIN', '--help', 'CmdType'])
    assert.ok(help.stdout.includes(option), option);
  for (const args of [['--server', '--ports', '1'], ['--server', '--listen', 'nowhere'], ['--server', '--bogus']]) {
    const r = await run(CAPTURE, args);
    assert.equal(r.code, 2, args.join(' '));
    assert.match(r.stderr, /Usage:/);
  }
});
