#!/usr/bin/env node
// The command server's resident memory when idle after requests, on a
// private 3840x2160 Xvfb screen showing a plasma picture: the server
// started, five automatic whole-screen requests and two interactive ones
// (the capture window painted, then Escape) answered, two seconds idle,
// then VmRSS (and the peak, VmHWM), in MiB and in frames of the screen
// (W x H x 4 bytes). With --vs, a second build's server takes its turn in
// each round (A B A B).
//
//   node bench/server/memory.mjs [--vs OTHER/build/bin] [--runs 3] [--size 3840x2160] [--no-install]
//
// Goal: <= 100 MiB idle at 3840x2160.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, commandLine, builds, median, fmt, pairwise, spread, machineLine, sleep, paintScreen } from '../sides.mjs';

const cl = commandLine();
const RUNS = Number(cl.opt('--runs', 3));
const [W, H] = cl.opt('--size', '3840x2160').split('x').map(Number);
const sides = builds(cl);
const { startX, stopX, waitFor, sampleWindows } = await import('../../tests/e2e/lib.mjs');
const { startServer, stopServer } = await import('../../tests/e2e/serverlib.mjs');
const REQUEST = join(sides[0].bin, 'zc_bench_request');
const WATCH = join(sides[0].bin, 'zc_bench_watch');
if (!cl.has('--no-install'))
  execFileSync(join(ROOT, 'scripts/install-deps'), ['--bench-peers'], { stdio: 'inherit' });

const status = (pid, key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

async function idleAfterRequests(x, bin) {
  const server = await startServer(x, [], { program: join(bin, 'ZaveloCapture') });
  try {
    const [port] = server.ports;
    for (let i = 0; i < 5; i++) {
      const r = spawnSync(REQUEST, [String(port), JSON.stringify({ CmdType: 0, AutoCaptureFlag: 2 })], { env: x.env, stdio: 'ignore' });
      if (r.status !== 0) throw new Error('the automatic request failed');
    }
    for (let i = 0; i < 2; i++) {
      const [ms, pid] = execFileSync(WATCH, ['paint', String(W >> 1), String(H >> 1), '--', REQUEST, String(port),
        JSON.stringify({ CmdType: 0, AutoCaptureFlag: 0 })], { env: x.env, encoding: 'utf8' }).trim().split(' ');
      if (ms === 'timeout') throw new Error('the interactive request never painted');
      await sleep(100);
      spawnSync('xdotool', ['key', 'Escape'], { env: x.env });
      await waitFor(() => { try { process.kill(Number(pid), 0); return false; } catch { return true; } }, 10000, 'the reply');
    }
    await sleep(2000);
    return { rss: status(server.proc.pid, 'VmRSS'), hwm: status(server.proc.pid, 'VmHWM') };
  } finally {
    await stopServer(server);
  }
}

console.log(machineLine());
const dir = mkdtempSync(join(tmpdir(), 'zc-bench-server-memory-'));
const x = await startX({ width: W, height: H });
try {
  paintScreen(x, W, H, dir);
  await sampleWindows(x, [{ x: 0, y: 0, w: 200, h: 200, color: '#808080', title: 'proposed' }]);
  spawnSync('xdotool', ['mousemove', '100', '100'], { env: x.env });
  const m = sides.map(() => ({ rss: [], hwm: [] }));
  for (let i = 0; i < RUNS; i++)
    for (const [k, s] of sides.entries()) {
      const r = await idleAfterRequests(x, s.bin);
      m[k].rss.push(r.rss);
      m[k].hwm.push(r.hwm);
    }
  const frame = (W * H * 4) / (1 << 20);
  console.log(`\n${W}x${H}, idle after 5 automatic and 2 interactive requests, ${RUNS} runs per build (goal <= 100 MiB); a frame is ${fmt(frame, 1)} MiB`);
  sides.forEach((s, k) => {
    const rss = median(m[k].rss);
    console.log(`  ${s.name}: resident ${fmt(rss, 1)} MiB (${fmt(rss / frame)} frames), range ${fmt(Math.min(...m[k].rss), 1)}..`
      + `${fmt(Math.max(...m[k].rss), 1)}; peak ${fmt(median(m[k].hwm), 1)} MiB${rss <= 100 ? '' : ' OVER'}`);
  });
  if (sides.length === 2) console.log(`  this / vs, resident, pair by pair: ${spread(pairwise(m[0].rss, m[1].rss))}`);
} finally {
  await stopX(x);
  rmSync(dir, { recursive: true, force: true });
}
