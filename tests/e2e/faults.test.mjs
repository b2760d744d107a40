// Faults of the X display, through the real binary: none named, one nobody
// serves, a malformed name, a screen the server lacks, and the X server
// going away while the capture window is up. Each ends with a line saying what went wrong and status 69
// (never one of the capture's outcomes), with no result file. And no child
// of ours is left a zombie while an interactive capture waits for the user.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  CAPTURE, startX, stopX, loseX, deadDisplay, sampleWindows, xdotool, tempDir, launchArg, waitFor, withTimeout, existsSync, rmSync,
} from './lib.mjs';

const DISPLAY_FAULT = 69;

// Runs the capture with the environment given (DISPLAY as the case says).
function run(env, args) {
  const proc = spawn(CAPTURE, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  proc.stdout.on('data', () => {});
  const done = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  return { proc, done, stderrText: () => stderr };
}

const withoutDisplay = () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
};

const START_CASES = [
  { name: 'no DISPLAY', env: () => withoutDisplay(), line: 'no X display: DISPLAY is not set' },
  { name: 'an empty DISPLAY', env: () => ({ ...withoutDisplay(), DISPLAY: '' }), line: 'no X display: DISPLAY is not set' },
  {
    name: 'a display nobody serves', dead: true,
    env: (d) => ({ ...withoutDisplay(), DISPLAY: d }),
    line: (d) => `no X display: cannot connect to "${d}"`,
  },
  {
    name: 'a malformed display name', env: () => ({ ...withoutDisplay(), DISPLAY: 'no display here:x.y' }),
    line: 'no X display: the display name "no display here:x.y" is malformed',
  },
];

test('display faults at the start: a line that says why, status 69, no result', async (t) => {
  const dir = tempDir();
  try {
    for (const k of START_CASES) {
      await t.test(k.name, async () => {
        const dead = k.dead ? await deadDisplay() : null;
        try {
          const env = k.env(dead?.display);
          const line = typeof k.line === 'function' ? k.line(dead.display) : k.line;
          for (const flag of [0, 2]) {
            const result = join(dir, `r-${flag}.json`);
            const r = run(env, [launchArg({ result, flag })]);
            const { code, signal } = await withTimeout(r.done, 10000, 'the capture to end');
            assert.deepEqual({ code, signal }, { code: DISPLAY_FAULT, signal: null }, r.stderrText());
            assert.ok(r.stderrText().split('\n').includes(line), r.stderrText());
            assert.equal(existsSync(result), false);
          }
        } finally {
          await dead?.release();
        }
      });
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a screen the X server does not have: status 69, no result', async () => {
  const x = await startX({ width: 640, height: 480 });
  const dir = tempDir();
  try {
    const result = join(dir, 'r.json');
    const r = run({ ...x.env, DISPLAY: `${x.display}.7` }, [launchArg({ result, flag: 2 })]);
    const { code, signal } = await withTimeout(r.done, 10000, 'the capture to end');
    assert.deepEqual({ code, signal }, { code: DISPLAY_FAULT, signal: null }, r.stderrText());
    assert.ok(r.stderrText().split('\n').includes(`no X display: the X server of "${x.display}.7" has no such screen`),
      r.stderrText());
    assert.equal(existsSync(result), false);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the X server going away during an interactive capture: status 69, no result', async () => {
  const x = await startX({ width: 1280, height: 800 });
  const dir = tempDir();
  try {
    await sampleWindows(x, [{ x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'w' }]);
    const result = join(dir, 'r.json');
    const r = run(x.env, [launchArg({ result })]);
    x.pids.push(r.proc.pid);
    await waitFor(() => {
      try { return xdotool(x, 'search', '--onlyvisible', '--pid', r.proc.pid) !== ''; } catch { return false; }
    }, 10000, 'the capture window');
    await loseX(x);
    const { code, signal } = await withTimeout(r.done, 10000, 'the capture to end');
    assert.deepEqual({ code, signal }, { code: DISPLAY_FAULT, signal: null }, r.stderrText());
    assert.ok(r.stderrText().split('\n').includes(`X display lost: the connection to "${x.display}" broke`), r.stderrText());
    assert.equal(existsSync(result), false);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});

// The children of a process, live or zombie, from /proc.
function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) out.push({ pid: Number(entry), state: fields[0] });
    } catch {}
  }
  return out;
}

test('no zombie child through an interactive capture', async () => {
  const x = await startX({ width: 1280, height: 800 });
  const dir = tempDir();
  try {
    await sampleWindows(x, [{ x: 100, y: 100, w: 300, h: 200, color: '#ff0000', title: 'w' }]);
    const r = run(x.env, [launchArg({ result: join(dir, 'r.json') })]);
    x.pids.push(r.proc.pid);
    await waitFor(() => {
      try { return xdotool(x, 'search', '--onlyvisible', '--pid', r.proc.pid) !== ''; } catch { return false; }
    }, 10000, 'the capture window');
    // The clipboard's helper forks its server and ends at once; nothing of
    // it may stay behind as our child while the user chooses.
    let seen = [];
    await waitFor(() => (seen = childrenOf(r.proc.pid)).length === 0, 5000,
      () => `no child left; children of the capture: ${JSON.stringify(seen)}`);
    xdotool(x, 'key', 'Escape');
    const { code } = await withTimeout(r.done, 10000, 'the capture to end');
    assert.equal(code, 2);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});
