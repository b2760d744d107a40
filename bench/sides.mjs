// What the side-by-side benchmarks share: the command line (--runs N, --vs
// BIN for a second build measured in turn with this one), medians, ratios
// taken pair by pair and their range, and the machine's load.
import { execFileSync, spawnSync } from 'node:child_process';
import { cpus, loadavg, tmpdir } from 'node:os';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const ROOT = new URL('..', import.meta.url).pathname;

export function commandLine(argv = process.argv.slice(2)) {
  return {
    opt: (name, dflt) => { const i = argv.indexOf(name); return i >= 0 && i + 1 < argv.length ? argv[i + 1] : dflt; },
    has: (name) => argv.includes(name),
  };
}

// This build (ZC_BIN_DIR, else build/bin) and, with --vs, the other one.
export function builds(cl) {
  const ours = { name: 'this build', bin: resolve(process.env.ZC_BIN_DIR ?? join(ROOT, 'build/bin')) };
  const vs = cl.opt('--vs', null);
  const list = [ours];
  if (vs) list.push({ name: `--vs ${vs}`, bin: resolve(vs) });
  for (const b of list)
    if (!existsSync(join(b.bin, 'ZaveloCapture'))) throw new Error(`no ZaveloCapture in ${b.bin}: build first`);
  return list;
}

export const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length === 0 ? NaN : s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

export const fmt = (v, digits = 2) => (v == null || Number.isNaN(v) ? '-' : v.toFixed(digits));

// a[i] / b[i], pair by pair.
export const pairwise = (a, b) => a.map((v, i) => v / b[i]);

// "median (min..max)" of values.
export const spread = (v, digits = 2) =>
  `${fmt(median(v), digits)} (${fmt(Math.min(...v), digits)}..${fmt(Math.max(...v), digits)})`;

export function machineLine() {
  const [l1, l5] = loadavg();
  return `machine: ${cpus().length} cores, load average ${l1.toFixed(1)} (1 min), ${l5.toFixed(1)} (5 min)`;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A screen with something on it: a plasma picture (made once in `folder`)
// on the root window of the X server.
export function paintScreen(x, w, h, folder) {
  const picture = join(folder, `screen-${w}x${h}.png`);
  if (!existsSync(picture)) execFileSync('convert', ['-size', `${w}x${h}`, '-seed', '1', 'plasma:', picture]);
  // display sets the root's background and ends (with status 1 even so).
  spawnSync('display', ['-window', 'root', picture], { env: x.env, stdio: 'ignore', timeout: 60000 });
}

// fn(x, w, h, dir) on a private Xvfb screen of each size showing the plasma
// picture; `dir` is a temporary folder, removed at the end.
export async function onPlasmaScreens(sizes, fn) {
  const { startX, stopX } = await import('../tests/e2e/lib.mjs');
  const dir = mkdtempSync(join(tmpdir(), 'zc-bench-'));
  try {
    for (const [w, h] of sizes) {
      const x = await startX({ width: w, height: h });
      try {
        paintScreen(x, w, h, dir);
        await fn(x, w, h, dir);
      } finally {
        await stopX(x);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
