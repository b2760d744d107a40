#!/usr/bin/env node
// The command server's speed on a private 1920x1080 Xvfb screen:
//   - echo round trip over an open connection, 1 client and 200 clients at
//     once: p50 and p99;
//   - an automatic whole-screen request, a host's whole run (its exec,
//     connect, handshake, send, reply, close: zc_bench_request), in turn with
//     the one-shot exec of the same capture and with scrot's whole run
//     (A B C A B C ...), ratios pair by pair;
//   - the same request over a connection kept open, from the send to the
//     whole reply read and nothing else: a native host (zc_bench_request
//     reading its cue from standard input) in turn with scrot's whole run,
//     and Node's ws;
//   - an interactive request: the host's exec until the capture window has
//     painted the screen, in turn with scrot's whole run.
//
//   node bench/server/run.mjs [--runs N] [--no-install]
//
// ZC_BIN_DIR names the folder holding ZaveloCapture and the helpers.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const RUNS = Number(opt('--runs', 20));
const [W, H] = [1920, 1080];
const ROOT = new URL('../..', import.meta.url).pathname;
process.env.ZC_BIN_DIR ??= join(ROOT, 'build/bin');
const { startX, stopX, CAPTURE, waitFor, sampleWindows } = await import('../../tests/e2e/lib.mjs');
const { startServer, connect, requestFrame, ECHO_REPLY } = await import('../../tests/e2e/serverlib.mjs');
const REQUEST = join(process.env.ZC_BIN_DIR, 'zc_bench_request');
const WATCH = join(process.env.ZC_BIN_DIR, 'zc_bench_watch');

if (!args.includes('--no-install'))
  execFileSync(join(ROOT, 'scripts/install-deps'), ['--bench-peers'], { stdio: 'inherit' });

const dir = mkdtempSync(join(tmpdir(), 'zc-bench-server-'));
const quantile = (v, q) => { const s = [...v].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const fmt = (v) => (v == null ? '-' : v.toFixed(2));

function timed(x, argv, ok) {
  const t0 = performance.now();
  const r = spawnSync(argv[0], argv.slice(1), { env: x.env, stdio: 'ignore', timeout: 60000 });
  const ms = performance.now() - t0;
  if (!ok(r)) throw new Error(`${argv.join(' ')} failed (status ${r.status})`);
  return ms;
}

async function echoRoundTrips(ports, clients, perClient) {
  const cs = await Promise.all(Array.from({ length: clients }, (_, i) => connect(ports[i % 2])));
  await Promise.all(cs.map((c) => c.next()));
  const samples = [];
  await Promise.all(cs.map(async (c) => {
    for (let i = 0; i < perClient; i++) {
      const t0 = performance.now();
      c.ws.send('hello');
      if (await c.next() !== ECHO_REPLY) throw new Error('not the echo');
      samples.push(performance.now() - t0);
    }
  }));
  await Promise.all(cs.map((c) => c.close()));
  return { p50: quantile(samples, 0.5), p99: quantile(samples, 0.99), n: samples.length };
}

const x = await startX({ width: W, height: H });
let server;
try {
  const picture = join(dir, 'screen.png');
  execFileSync('convert', ['-size', `${W}x${H}`, '-seed', '1', 'plasma:', picture]);
  spawnSync('display', ['-window', 'root', picture], { env: x.env, stdio: 'ignore', timeout: 60000 });
  await sampleWindows(x, [{ x: 0, y: 0, w: 200, h: 200, color: '#808080', title: 'proposed' }]);
  spawnSync('xdotool', ['mousemove', '100', '100'], { env: x.env });
  server = await startServer(x);
  const [port] = server.ports;

  // Echo.
  await echoRoundTrips(server.ports, 1, 200); // warm
  const echo1 = await echoRoundTrips(server.ports, 1, 2000);
  const echo200 = await echoRoundTrips(server.ports, 200, 50);

  // Automatic whole screen: three whole runs in turn.
  const auto = JSON.stringify({ CmdType: 0, AutoCaptureFlag: 2 });
  const result = join(dir, 'r.json');
  const scrotFile = join(dir, 'scrot.jpg');
  const runs = {
    host: () => timed(x, [REQUEST, String(port), auto], (r) => r.status === 0),
    oneShot: () => timed(x, [CAPTURE, `startfromlocal,,${result},,0,2,0,0,0,0`], (r) => r.status === 1 && existsSync(result)),
    scrot: () => timed(x, ['scrot', '-o', '-q', '100', scrotFile], (r) => r.status === 0 && statSync(scrotFile).size > 0),
  };
  for (const f of Object.values(runs)) f(); // warm
  const t = { host: [], oneShot: [], scrot: [] };
  for (let i = 0; i < RUNS; i++)
    for (const [k, f] of Object.entries(runs)) t[k].push(f());
  const ratios = (a, b) => t[a].map((v, i) => v / t[b][i]);
  const ratio = (a, b) => median(ratios(a, b));
  const range = (v) => `${fmt(Math.min(...v))}..${fmt(Math.max(...v))}`;

  // The same request over a connection kept open, by a native host, in
  // turn with scrot.
  const host = spawn(REQUEST, [String(port), auto, '-'], { env: x.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: host.stdout })[Symbol.asyncIterator]();
  const nativeOpen = [], scrotOpen = [];
  for (let i = 0; i < RUNS + 1; i++) {
    host.stdin.write('\n');
    const { value, done } = await lines.next();
    if (done) throw new Error('the native host ended');
    const s = runs.scrot();
    if (i > 0) { nativeOpen.push(Number(value)); scrotOpen.push(s); }
  }
  host.stdin.end();
  await new Promise((r) => host.on('exit', r));
  const openRatios = nativeOpen.map((v, i) => v / scrotOpen[i]);

  // The same over a connection kept open by Node's ws.
  const open = await connect(port);
  await open.next();
  const warmTimes = [];
  for (let i = 0; i < RUNS + 1; i++) {
    const t0 = performance.now();
    open.ws.send(requestFrame({ CmdType: 0, AutoCaptureFlag: 2 }));
    const r = await open.next(30000);
    if (!r?.startsWith('1{')) throw new Error('no result');
    if (i > 0) warmTimes.push(performance.now() - t0);
  }
  await open.close();

  // Interactive: the host's exec until the dimmed screen shows, then Escape.
  const interactive = JSON.stringify({ CmdType: 0, AutoCaptureFlag: 0 });
  const painted = [], scrotI = [];
  for (let i = 0; i < RUNS + 1; i++) {
    const [ms, pid] = execFileSync(WATCH, ['paint', String(W >> 1), String(H >> 1), '--', REQUEST, String(port), interactive],
      { env: x.env, encoding: 'utf8' }).trim().split(' ');
    if (ms === 'timeout') throw new Error('never painted');
    await new Promise((r) => setTimeout(r, 100));
    spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
    await waitFor(() => { try { process.kill(Number(pid), 0); return false; } catch { return true; } }, 10000, 'the host to get its reply');
    await new Promise((r) => setTimeout(r, 100));
    const s = runs.scrot();
    if (i > 0) { painted.push(Number(ms)); scrotI.push(s); }
  }

  console.log(`\nCommand server on a ${W}x${H} Xvfb screen, ${RUNS} runs each, ms`);
  console.log(`echo round trip, 1 client:    p50 ${fmt(echo1.p50)}  p99 ${fmt(echo1.p99)}  (${echo1.n} round trips)`);
  console.log(`echo round trip, 200 clients: p50 ${fmt(echo200.p50)}  p99 ${fmt(echo200.p99)}  (${echo200.n} round trips)`);
  console.log('\nautomatic whole screen, whole runs in turn: median ms (median of the pairwise ratio to scrot)');
  console.log(`  host request → reply (zc_bench_request): ${fmt(median(t.host))} (${fmt(ratio('host', 'scrot'))}, `
    + `${range(ratios('host', 'scrot'))})`);
  console.log(`  one-shot exec of the same capture:       ${fmt(median(t.oneShot))} (${fmt(ratio('oneShot', 'scrot'))})`);
  console.log(`  scrot -q 100:                            ${fmt(median(t.scrot))} (1.00)`);
  console.log(`  host request / one-shot exec:            ${fmt(ratio('host', 'oneShot'))}`);
  console.log(`  request → reply over an open connection, native host: ${fmt(median(nativeOpen))} `
    + `(scrot ${fmt(median(scrotOpen))}; pairwise ratio ${fmt(median(openRatios))}, ${range(openRatios)})`);
  console.log(`  request → reply over an open connection, Node's ws: ${fmt(median(warmTimes))}`);
  const pr = median(painted.map((v, i) => v / scrotI[i]));
  console.log(`\ninteractive request, host exec → capture window painted: ${fmt(median(painted))} `
    + `(scrot ${fmt(median(scrotI))}, pairwise ratio ${fmt(pr)})`);
} finally {
  if (server && !server.exited) { server.proc.kill('SIGTERM'); await server.done; }
  await stopX(x);
  rmSync(dir, { recursive: true, force: true });
}
