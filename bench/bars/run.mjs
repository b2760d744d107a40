// Runs bench_bars repeatedly (the bars are built once per process) and
// prints the median of the per-run ratios T / F, F being one 4K frame copy
// measured in the same run. Target: at most 3.
//   node bench/bars/run.mjs [runs]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

const bin = process.env.ZC_BIN_DIR ?? new URL('../../build/bin', import.meta.url).pathname;
const runs = Number(process.argv[2] ?? 15);
const rows = [];
for (let i = 0; i < runs; i++) {
  const out = execFileSync(join(bin, 'bench_bars'), [], { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const m = /bars ([\d.]+) ms\s+F ([\d.]+) ms\s+ratio ([\d.]+)/.exec(out);
  if (m) rows.push({ t: Number(m[1]), f: Number(m[2]), ratio: Number(m[3]) });
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };
console.log(`first region choice -> both bars built and shown, ${rows.length} runs`);
console.log(`  bars median ${median(rows.map((r) => r.t)).toFixed(2)} ms, F median ${median(rows.map((r) => r.f)).toFixed(2)} ms`);
console.log(`  ratio T/F median ${median(rows.map((r) => r.ratio)).toFixed(2)} (target <= 3)`);
