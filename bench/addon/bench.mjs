// Cost of one call of each add-on function on Linux, against a private Xvfb,
// session bus and the test stand-ins (so the figures are the add-on's and our
// Win32 layer's, not a real browser's or file manager's). Prints the median
// and 90th percentile of each: 10,000 calls of the first two functions, 100 of
// the others.
//
//   node bench/addon/bench.mjs [BUILD_DIR]      (default: build)
import fs from 'node:fs';
import path from 'node:path';
import { root, useLinuxBuild } from './build.mjs';

useLinuxBuild(process.argv[2]);

const { setUp } = await import(path.join(root, 'tests/addon/lib/fixture-linux.mjs'));
const { childrenOf } = await import(path.join(root, 'tests/addon/lib/linux-desktop.mjs'));
const { waitFor } = await import(path.join(root, 'tests/addon/lib/wait.mjs'));

const fx = await setUp({ bus: true });
try {
  const module = { exports: {} };
  process.dlopen(module, fx.addonPath);
  const addon = module.exports;

  const ours = () => new Set([...fx.processes.children].map((c) => c.pid));
  const settle = () => waitFor('children to end', () => childrenOf().every((c) => ours().has(c.pid)));

  // Each call timed on its own; between calls (untimed) the children of the
  // last one may finish, so that calls do not pile up on each other.
  async function measure(name, calls, call, between) {
    const samples = new Float64Array(calls);
    for (let i = 0; i < calls; ++i) {
      const start = process.hrtime.bigint();
      call();
      samples[i] = Number(process.hrtime.bigint() - start) / 1000;
      if (between) await between();
    }
    samples.sort();
    const at = (q) => samples[Math.min(calls - 1, Math.floor(q * calls))];
    return { name, calls, median: at(0.5), p90: at(0.9) };
  }

  await fx.setClipboardFiles([fx.samplePaths.ascii, fx.samplePaths.nonAscii, fx.samplePaths.emoji]);
  const installer = path.join(fx.dir, 'kx-bench-installer');  // answers at once
  fs.copyFileSync(path.join(fx.helpers, 'kx-standin'), installer);
  fs.chmodSync(installer, 0o755);

  const results = [
    await measure('GetSystemIdleTime()', 10000, () => addon.GetSystemIdleTime()),
    await measure('GetClipboardFilePaths() (3 files, xclip owner)', 10000, () => addon.GetClipboardFilePaths()),
    await measure('OpenURLWithSystem(url) (xdg-open started)', 100, () => addon.OpenURLWithSystem('https://example.invalid/'), settle),
    await measure('OpenFileWithSystem(path) (ShowItems on the bus)', 100, () => addon.OpenFileWithSystem('/tmp/a file.txt')),
    await measure('OpenFileWithSystem(path, false) (xdg-open started)', 100, () => addon.OpenFileWithSystem('/tmp/a file.txt', false), settle),
    await measure('StartVNCServer(exe, running) (systemctl show: -1)', 100, () => addon.StartVNCServer(installer, 'kx-active')),
    await measure('StartVNCServer(exe, stopped) (+3 pkexec runs: 0)', 100, () => addon.StartVNCServer(installer, 'kx-inactive'), settle),
  ];
  const width = Math.max(...results.map((r) => r.name.length));
  console.log(`${'call'.padEnd(width)}  ${'calls'.padStart(6)}  ${'median'.padStart(10)}  ${'p90'.padStart(10)}`);
  for (const r of results) {
    console.log(`${r.name.padEnd(width)}  ${String(r.calls).padStart(6)}  ${r.median.toFixed(1).padStart(7)} µs  ${r.p90.toFixed(1).padStart(7)} µs`);
  }
  await settle();
} finally {
  await fx.tearDown();
}
