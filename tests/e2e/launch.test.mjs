// The launch and the result report, through the real binary on Xvfb: a
// capture that loses the keyboard focus to another client's window cancels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startX, stopX, sampleWindows, xdotool, tempDir, launchArg, runCapture, waitLog, withTimeout, readJson,
  writeFileSync, rmSync, existsSync, shownAndFocused,
} from './lib.mjs';

let x, dir, other, parked;
before(async () => {
  x = await startX();
  dir = tempDir();
  [other, parked] = await sampleWindows(x, [
    { x: 50, y: 50, w: 200, h: 150, color: '#3080ff', title: 'other client' },
    { x: 400, y: 50, w: 200, h: 150, color: '#30ff80', title: 'parked focus' },
  ]);
});
after(async () => { await stopX(x); rmSync(dir, { recursive: true, force: true }); });

// An ignored request never reaches the editor, so its DataSavePath is never
// applied: the cancel is reported by the exit status alone.
const cases = [
  { name: 'a capture request', params: {}, resultFile: true },
  { name: 'an ignored request (CmdType -1)', params: { CmdType: -1 }, resultFile: false },
  { name: 'an ignored request (CmdType "-1" as text)', params: { CmdType: '-1' }, resultFile: false },
];

for (const c of cases) {
  test(`focus moved to another client ends ${c.name} with a cancel`, async () => {
    const paramFile = join(dir, 'params.json');
    const result = join(dir, `result-${Math.random()}.json`);
    writeFileSync(paramFile, JSON.stringify(c.params));
    xdotool(x, 'windowfocus', '--sync', parked); // where the focus was before the launch
    const before = Date.now();
    const run = runCapture(x, [launchArg({ paramFile, result })]);
    // The focus is watched from before this line on; a capture window
    // takes the focus first, and only then may another client take it.
    await waitLog(run, 'local capture enter.');
    if (c.resultFile) await shownAndFocused(x, run.proc.pid);
    xdotool(x, 'windowfocus', '--sync', other);
    const { code } = await withTimeout(run.done, 10000, 'exit after focus loss');
    assert.equal(code, 2);
    if (!c.resultFile) {
      assert.equal(existsSync(result), false);
      assert.doesNotMatch(run.stderrText(), /save (success|failed)/);
      return;
    }
    const r = readJson(result);
    assert.equal(r.Type, 2);
    assert.deepEqual(r.ExtInfo, { btnname: '' });
    assert.equal(r.Info, '');
    assert.ok(r.StartTime >= before - 5 && r.StartTime <= r.FinishTime, 'StartTime');
    assert.ok(r.StartTime <= r.ShowTime && r.ShowTime <= r.FinishTime, 'ShowTime');
    assert.match(run.stderrText(), /save success\./);
  });
}

test('a result path that cannot be written still exits with the code', async () => {
  const result = join(dir, 'no-such-folder', 'r.json');
  xdotool(x, 'windowfocus', '--sync', parked);
  const run = runCapture(x, [launchArg({ result })]);
  await shownAndFocused(x, run.proc.pid);
  xdotool(x, 'windowfocus', '--sync', other);
  const { code } = await withTimeout(run.done, 10000, 'exit');
  assert.equal(code, 2);
  assert.match(run.stderrText(), /save failed:.+/);
  assert.equal(existsSync(result), false);
});
