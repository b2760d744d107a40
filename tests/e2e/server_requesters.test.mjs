// Two requesters at once, on the two ports of the real server: a capture's
// result goes to the connection whose request started it, or to nobody when
// a later request took the capture over; an ignored request (CmdType -1)
// never takes anyone's result. Each race runs many times, in both orders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startX, stopX, sampleWindows, xdotool, waitFor, sleep } from './lib.mjs';
import {
  startServer, connect, requestFrame, captureShown as shown, captureHidden as hidden, GREETING, ECHO_REPLY,
} from './serverlib.mjs';

const SCREEN = { width: 1920, height: 1080 };
const WINDOW = { x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'target' };
const ROUNDS = 20;

// Each request is told apart in the server's log by its save name.
const auto = (tag) => ({ CmdType: 0, AutoCaptureFlag: 2, SetSaveName: tag });
const interactive = (tag) => ({ CmdType: 0, AutoCaptureFlag: 0, SetSaveName: tag });
const ignored = (tag) => ({ CmdType: -1, SetSaveName: tag });

// The next frame of a client, which must be a result.
async function reply(c, who) {
  const frame = await c.next(10000).catch(() => null);
  assert.equal(frame?.[0], '1', `${who}: a result, not ${JSON.stringify(frame?.slice(0, 80) ?? 'nothing in 10 s')}`);
  return JSON.parse(frame.slice(1));
}

test('a result goes to its requester only', async (t) => {
  const x = await startX(SCREEN);
  let s;
  try {
    await sampleWindows(x, [WINDOW]);
    xdotool(x, 'mousemove', 1000, 600);
    s = await startServer(x);
    // Each race with two fresh clients, A on the first port and B on the second.
    const race = (name, body) => t.test(name, async () => {
      const [a, b] = await Promise.all(s.ports.map((p) => connect(p)));
      try {
        assert.equal(await a.next(), GREETING);
        assert.equal(await b.next(), GREETING);
        await body(a, b);
      } finally {
        await Promise.all([a.close(), b.close()]);
      }
    });

    // The server's log line of a request, the moment it comes: the
    // request's hand-over has begun.
    const logged = (tag) => new Promise((resolve, reject) => {
      const line = `"SetSaveName":"${tag}"`;
      const timer = setTimeout(() => { s.proc.stderr.off('data', look); reject(new Error(`no request ${tag}`)); }, 10000);
      const look = () => {
        if (!s.stderr.includes(line)) return;
        clearTimeout(timer);
        s.proc.stderr.off('data', look);
        resolve();
      };
      s.proc.stderr.on('data', look);
      look();
    });
    const captureShown = () => shown(x, s);
    const captureHidden = () => hidden(x, s);
    // Nothing is queued for the connection: the next frame it gets is the
    // answer to the one it sends now.
    const nothingFor = async (c, who) => {
      c.ws.send('hello');
      assert.equal(await c.next(10000), ECHO_REPLY, `${who} got nothing else`);
    };
    const wholeScreen = async (c, who) => {
      const r = await reply(c, who);
      assert.deepEqual([r.Type, r.Width, r.Height], [1, SCREEN.width, SCREEN.height], `${who}'s own whole screen`);
    };

    await race('an automatic and an ignored request at once, in either order', async (a, b) => {
      for (let i = 0; i < ROUNDS; i++) {
        const frames = [[a, auto(`auto-${i}`)], [b, ignored(`ignored-${i}`)]];
        if (i % 2) frames.reverse();
        for (const [c, request] of frames) c.ws.send(requestFrame(request));
        await wholeScreen(a, `round ${i}: the automatic requester`);
        await logged(`ignored-${i}`);
        await nothingFor(b, `round ${i}: the ignored requester`);
        await nothingFor(a, `round ${i}: the automatic requester`);
      }
    });

    await race('an interactive request 0-9 ms after an automatic one: each gets its own', async (a, b) => {
      for (let i = 0; i < ROUNDS; i++) {
        a.ws.send(requestFrame(auto(`auto-first-${i}`)));
        await logged(`auto-first-${i}`); // its hand-over comes first
        await sleep(i % 10);
        b.ws.send(requestFrame(interactive(`interactive-${i}`)));
        await wholeScreen(a, `round ${i}: the automatic requester`);
        await captureShown();
        await nothingFor(b, `round ${i}: the interactive requester, its capture still open`);
        xdotool(x, 'key', 'Escape');
        assert.equal((await reply(b, `round ${i}: the interactive requester`)).Type, 2, `round ${i}: its own cancel`);
        await captureHidden();
        await nothingFor(a, `round ${i}: the automatic requester`);
      }
    });

    await race('an automatic request takes an interactive capture over: only it is answered', async (a, b) => {
      for (let i = 0; i < ROUNDS / 2; i++) {
        b.ws.send(requestFrame(interactive(`taken-over-${i}`)));
        // Half the rounds while the capture is being set up, half once it shows.
        if (i % 2) await captureShown(); else await logged(`taken-over-${i}`);
        a.ws.send(requestFrame(auto(`takes-over-${i}`)));
        await wholeScreen(a, `round ${i}: the later requester`);
        await captureHidden();
        await nothingFor(b, `round ${i}: the earlier requester`);
      }
    });

    await race('an ignored request during an interactive capture, in either order: the user ends it for its requester', async (a, b) => {
      for (let i = 0; i < ROUNDS / 2; i++) {
        if (i % 2) {
          b.ws.send(requestFrame(ignored(`ignored-first-${i}`)));
          a.ws.send(requestFrame(interactive(`interactive-${i}`)));
          await captureShown();
        } else {
          a.ws.send(requestFrame(interactive(`interactive-${i}`)));
          await captureShown();
          b.ws.send(requestFrame(ignored(`ignored-after-${i}`)));
        }
        await logged(i % 2 ? `ignored-first-${i}` : `ignored-after-${i}`);
        // The window under the pointer, then Return: finished with its picture.
        // Clicks of two rounds are far apart: never a double click.
        const [px, py] = [150 + 200 * (i % 2), 200 + i];
        xdotool(x, 'mousemove', px, py);
        xdotool(x, 'click', 1);
        await waitFor(() => s.stderr.includes(`start position: {${px}, ${SCREEN.height - py}}`), 10000, 'the click');
        xdotool(x, 'key', 'Return');
        const r = await reply(a, `round ${i}: the interactive requester`);
        assert.deepEqual([r.Type, r.x, r.y, r.Width, r.Height], [1, 100, 100, 300, 200], `round ${i}: the interactive requester's region`);
        assert.ok(Buffer.from(r.Content, 'base64').subarray(0, 2).equals(Buffer.from([0xff, 0xd8])), 'with its picture');
        await captureHidden();
        await nothingFor(b, `round ${i}: the ignored requester`);
      }
    });
  } finally {
    if (s && !s.exited) s.proc.kill('SIGKILL');
    await stopX(x);
  }
});
