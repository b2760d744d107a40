// The process arguments reach the launch whole, whatever Qt would take for
// its own options; and a session without a runtime folder meets no warning.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startX, stopX, tempDir, launchArg, runCapture, withTimeout, readJson, existsSync, rmSync } from './lib.mjs';

test('arguments that Qt would take as its own options', async (t) => {
  const x = await startX({ width: 800, height: 600 });
  const dir = tempDir();
  try {
    const cases = [
      // Qt's flag before the launch argument
      ['-reverse', (result) => ['-reverse', launchArg({ result, flag: 2 })]],
      // Qt's options with a value would swallow the launch argument
      ['-name', (result) => ['-name', launchArg({ result, flag: 2 })]],
      ['-display', (result) => ['-display', launchArg({ result, flag: 2 })]],
    ];
    for (const [name, argsOf] of cases) {
      await t.test(name, async () => {
        const result = join(dir, `${name}.json`);
        const args = argsOf(result);
        const run = runCapture(x, args);
        const { code, stderr } = await withTimeout(run.done, 15000, 'the capture');
        assert.equal(code, 1);
        assert.ok(stderr.includes(`arguments.count:${args.length + 1}`), stderr);
        for (const a of args) assert.ok(stderr.includes(`PARAMS:${a}`), a);
        assert.ok(existsSync(result));
        assert.equal(readJson(result).Width, 800);
      });
    }
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('no XDG_RUNTIME_DIR: no warning, a private runtime folder', async () => {
  const x = await startX({ width: 320, height: 240 });
  const dir = tempDir();
  try {
    const env = { ...x.env };
    delete env.XDG_RUNTIME_DIR;
    x.env = env;
    const result = join(dir, 'r.json');
    const run = runCapture(x, [launchArg({ result, flag: 2 })]);
    const { code, stderr } = await withTimeout(run.done, 15000, 'the capture');
    assert.equal(code, 1);
    assert.ok(!stderr.includes('XDG_RUNTIME_DIR'), stderr);
    assert.ok(!stderr.includes('QStandardPaths'), stderr);
  } finally {
    await stopX(x);
    rmSync(dir, { recursive: true, force: true });
  }
});
