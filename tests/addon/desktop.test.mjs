// The Linux build on a Linux desktop: the X server's idle time and clipboard,
// the desktop's opener and file manager, systemd and pkexec, all played on a
// private Xvfb and session bus by stand-ins that record what reached them.
import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { setUp } from './lib/fixture-linux.mjs';
import { childrenOf, openDescriptors, threadCount } from './lib/linux-desktop.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

if (process.platform !== 'linux') process.exit(0);

let fx;
let addon;
before(async () => {
  fx = await setUp({ bus: true });
  const module = { exports: {} };
  process.dlopen(module, fx.addonPath);
  addon = module.exports;
});
after(() => fx?.tearDown());

// Children of ours other than the test's own servers.
const strayChildren = () => {
  const ours = new Set([...fx.processes.children].map((c) => c.pid));
  return childrenOf().filter((c) => !ours.has(c.pid));
};
// Everything the add-on started has ended and been reaped.
const settle = () => waitFor('the add-on\'s children to end', () => strayChildren().length === 0);

async function recordsAfter(action, tool, count = 1) {
  await settle();
  fx.clearStandinLog();
  action();
  const records = await waitFor(`${count} ${tool} run(s)`, () => {
    const r = fx.standinRecords(tool);
    return r.length >= count && r;
  });
  await settle();
  return fx.standinRecords(tool);
}

function expectNothingStarted(action) {
  fx.clearStandinLog();
  action();
  return settle().then(() => assert.deepEqual(fx.standinRecords(), []));
}

const fileUri = (p) => 'file://' + [...Buffer.from(p)].map((b) => {
  const c = String.fromCharCode(b);
  return /[A-Za-z0-9\-._~/]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
}).join('');

describe('GetSystemIdleTime', () => {
  const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: fx.display }, timeout: 10000 });
  for (const [what, input] of [['pointer motion', ['mousemove', '--sync', '10', '20']], ['a key press', ['key', 'shift']]]) {
    it(`drops to a small number right after ${what}`, async () => {
      await waitFor('some idle time', () => addon.GetSystemIdleTime() >= 300, { timeoutMs: 10000, intervalMs: 50 });
      const before = addon.GetSystemIdleTime();
      const start = performance.now();
      xdotool(...input);
      const idle = addon.GetSystemIdleTime();
      const sinceInput = performance.now() - start;
      assert.ok(Number.isInteger(idle) && idle >= 0, String(idle));
      assert.ok(idle < before, `${idle} after input, ${before} before`);
      // It cannot be longer than the time since we sent the input (1 ms: clock granularity).
      assert.ok(idle <= sinceInput + 1, `${idle} ms idle, input sent ${sinceInput} ms ago`);
    });
  }

  it('is never negative', () => {
    for (let i = 0; i < 200; ++i) {
      const idle = addon.GetSystemIdleTime();
      assert.ok(Number.isInteger(idle) && idle >= 0 && idle <= 0xffffffff, String(idle));
    }
  });

  it('is -1 when there is no X server to tell', () => {
    const display = process.env.DISPLAY;
    try {
      for (const value of [undefined, ':9999']) {
        if (value === undefined) delete process.env.DISPLAY; else process.env.DISPLAY = value;
        assert.equal(addon.GetSystemIdleTime(), -1, String(value));
      }
    } finally {
      process.env.DISPLAY = display;
    }
  });
});

describe('GetClipboardFilePaths over the X clipboard', () => {
  const uriListCases = [
    // [what, text/uri-list as the owner sends it, expected paths]
    ['percent-encoded, CRLF-separated', ['/tmp/a b.txt', '/tmp/100%.txt', '/tmp/é/😀.txt'].map((p) => pathToFileURL(p).href).join('\r\n') + '\r\n',
      ['/tmp/a b.txt', '/tmp/100%.txt', '/tmp/é/😀.txt']],
    ['raw UTF-8 and LF only', 'file:///tmp/Grüße/文件.txt\nfile:///tmp/🎉.png\n', ['/tmp/Grüße/文件.txt', '/tmp/🎉.png']],
    ['comments, localhost, other schemes and other hosts left out',
      '# a comment\r\nfile://localhost/tmp/one\r\nhttps://example.invalid/x\r\nfile://elsewhere.invalid/tmp/no\r\nfile:///tmp/two\r\n',
      ['/tmp/one', '/tmp/two']],
    ['a path longer than 260 UTF-16 units, whole', `file:///tmp/${'d'.repeat(300)}/${'😀'.repeat(40)}`,
      [`/tmp/${'d'.repeat(300)}/${'😀'.repeat(40)}`]],
    ['a trailing NUL some owners send', 'file:///tmp/x\r\n\0', ['/tmp/x']],
    ['a name that is not UTF-8 (its byte becomes U+FFFD)', 'file:///tmp/bad%FFname\r\n', ['/tmp/bad\uFFFDname']],
    ['no file URIs at all', 'https://example.invalid/\r\n', []],
  ];
  for (const [what, list, expected] of uriListCases) {
    it(`text/uri-list: ${what}`, async () => {
      await fx.clipboard.offer('text/uri-list', list);
      assert.deepEqual(addon.GetClipboardFilePaths(), expected);
    });
  }

  it('x-special/gnome-copied-files, for owners that offer only that', async () => {
    await fx.clipboard.offer('x-special/gnome-copied-files', `copy\n${pathToFileURL('/tmp/ä b').href}\nfile:///tmp/c`);
    assert.deepEqual(addon.GetClipboardFilePaths(), ['/tmp/ä b', '/tmp/c']);
    await fx.clipboard.offer('x-special/gnome-copied-files', 'cut\nfile:///tmp/d');
    assert.deepEqual(addon.GetClipboardFilePaths(), ['/tmp/d']);
  });

  it('gives [] with no owner, with an owner that never answers, and with no X server', async () => {
    await fx.clipboard.release();
    assert.deepEqual(addon.GetClipboardFilePaths(), []);
    await fx.clipboard.offerSilentOwner(fx.helpers);
    assert.deepEqual(addon.GetClipboardFilePaths(), []);
    await fx.clipboard.release();
    const display = process.env.DISPLAY;
    delete process.env.DISPLAY;
    try {
      assert.deepEqual(addon.GetClipboardFilePaths(), []);
    } finally {
      process.env.DISPLAY = display;
    }
  });
});

describe('OpenURLWithSystem through xdg-open', () => {
  const canary = () => path.join(fx.dir, 'canary');
  const urls = () => [
    'https://example.invalid/path?q=1&r=2#frag',
    `https://example.invalid/$(touch ${canary()})`,
    `https://example.invalid/\`touch ${canary()}\``,
    `https://example.invalid/a;touch ${canary()};b`,
    `x" && touch ${canary()} && "`,
    'mailto:someone@example.invalid?subject=Grüße 😀',
    "https://example.invalid/it's \"quoted\"\n\twith control characters",
    'https://example.invalid/\uFEFFbyte-order mark kept',
  ];

  it('hands the URL to xdg-open as one unchanged argument, never through a shell', async () => {
    for (const url of urls()) {
      const expected = /^[a-z][a-z0-9+.-]+:/i.test(url) ? url : path.resolve(url);
      const records = await recordsAfter(() => assert.equal(addon.OpenURLWithSystem(url), undefined), 'xdg-open');
      assert.deepEqual(records.map((r) => r.args), [[expected]], url);
    }
    assert.equal(fs.existsSync(canary()), false);
  });

  it('opens nothing for a text holding a NUL, which a NUL-terminated call would cut short', () => expectNothingStarted(() => {
    addon.OpenURLWithSystem('https://ok.example/\0;x');
    addon.OpenURLWithSystem('\0https://ok.example/');
    addon.OpenURLWithSystem('https://ok.example/\0');
  }));

  it('makes a path absolute, so that it can never read as an option', async () => {
    for (const p of ['--help', '-v', 'relative/file.txt']) {
      const records = await recordsAfter(() => addon.OpenURLWithSystem(p), 'xdg-open');
      assert.deepEqual(records.map((r) => r.args), [[path.resolve(p)]]);
    }
  });

  it('does nothing without a string', () => expectNothingStarted(() => {
    addon.OpenURLWithSystem();
    addon.OpenURLWithSystem(42);
  }));
});

describe('OpenFileWithSystem through the file manager', () => {
  const file = '/home/user/a dir/it\'s $(x) `y`;z & | < > 😀.txt';
  const selectCases = [[[file]], [[file, true]], [[file, true, 'extra']]];
  const openCases = [[[file, false]], [[file, 'yes']], [[file, undefined]], [[file, 1]], [[file, null]], [[file, {}]]];

  it('alone or with true: the file manager shows the file selected (ShowItems)', async () => {
    for (const [args] of selectCases) {
      await settle();
      const before = fx.bus.records().length;
      assert.equal(addon.OpenFileWithSystem(...args), undefined);
      const calls = fx.bus.records().slice(before);
      assert.deepEqual(calls, [{ method: 'ShowItems', uris: [fileUri(file)], startup: '' }], JSON.stringify(args));
      assert.equal(decodeURIComponent(new URL(calls[0].uris[0]).pathname), file);
      await settle();
      assert.deepEqual(fx.standinRecords('xdg-open'), []);
    }
  });

  it('with false, a string, undefined or anything else: the path itself opens', async () => {
    for (const [args] of openCases) {
      const before = fx.bus.records().length;
      const records = await recordsAfter(() => addon.OpenFileWithSystem(...args), 'xdg-open');
      assert.deepEqual(records.map((r) => r.args), [[file]], JSON.stringify(args.map(String)));
      assert.equal(fx.bus.records().length, before);
    }
  });

  it('a relative path is taken against the working directory', async () => {
    const before = fx.bus.records().length;
    addon.OpenFileWithSystem('some/file.txt');
    assert.deepEqual(fx.bus.records().slice(before).map((c) => c.uris), [[fileUri(path.resolve('some/file.txt'))]]);
    const records = await recordsAfter(() => addon.OpenFileWithSystem('-rf', false), 'xdg-open');
    assert.deepEqual(records.map((r) => r.args), [[path.resolve('-rf')]]);
  });

  it('with no file manager on the bus, or no bus, selecting opens the folder instead', async () => {
    const address = process.env.DBUS_SESSION_BUS_ADDRESS;
    const bare = await fx.startBus({ fileManager: false });
    try {
      for (const busAddress of [bare.address, `unix:path=${path.join(fx.dir, 'no-bus')}`, undefined]) {
        if (busAddress) process.env.DBUS_SESSION_BUS_ADDRESS = busAddress; else delete process.env.DBUS_SESSION_BUS_ADDRESS;
        const records = await recordsAfter(() => addon.OpenFileWithSystem(file), 'xdg-open');
        assert.deepEqual(records.map((r) => r.args), [[path.dirname(file)]], String(busAddress));
      }
    } finally {
      process.env.DBUS_SESSION_BUS_ADDRESS = address;
      await fx.processes.stop(bare.process);
    }
  });

  it('does nothing without a string', async () => {
    const before = fx.bus.records().length;
    await expectNothingStarted(() => {
      addon.OpenFileWithSystem();
      addon.OpenFileWithSystem(42);
      addon.OpenFileWithSystem(42, true);
    });
    assert.equal(fx.bus.records().length, before);
  });

  it('does nothing for a path holding a NUL or a double quote, selected or not', async () => {
    const before = fx.bus.records().length;
    await expectNothingStarted(() => {
      for (const bad of ['/tmp/a\0b', '/tmp/a\0', '/tmp/it\'s "quoted".txt', '/tmp/a" /select, "/etc/passwd']) {
        addon.OpenFileWithSystem(bad);
        addon.OpenFileWithSystem(bad, true);
        addon.OpenFileWithSystem(bad, false);
      }
    });
    assert.equal(fx.bus.records().length, before);
  });
});

describe('StartVNCServer over systemd and pkexec', () => {
  beforeEach(() => {
    delete process.env.KX_PKEXEC_REFUSE;
    delete process.env.KX_SYSTEMCTL_FAIL;
    fx.clearStandinLog();
  });

  it('asks systemd for the unit with an argument vector', () => {
    const installer = fx.newInstaller();
    assert.equal(addon.StartVNCServer(installer.path, 'kx-active'), -1);
    assert.equal(addon.StartVNCServer(installer.path, 'kx-active.service'), -1);
    assert.deepEqual(fx.standinRecords('systemctl').map((r) => r.args), [
      ['show', '--property=LoadState,ActiveState,MainPID', '--', 'kx-active.service'],
      ['show', '--property=LoadState,ActiveState,MainPID', '--', 'kx-active.service'],
    ]);
    assert.deepEqual(fx.standinRecords('pkexec'), []);
  });

  it('a name that could pass for an option, or holds a slash, is no service: the installer runs', () => {
    for (const name of ['--user', '../kx-active', 'a/b']) {
      const installer = fx.newInstaller();
      assert.equal(addon.StartVNCServer(installer.path, name), 0, name);
      assert.equal(installer.log().filter((r) => r.phase === 'end').length, 3, name);
    }
    assert.deepEqual(fx.standinRecords('systemctl'), []);
  });

  it('elevates each run through pkexec with the installer\'s absolute path, in order', () => {
    const installer = fx.newInstaller();
    const relative = path.relative(process.cwd(), installer.path);  // with '..' in it
    assert.equal(addon.StartVNCServer(relative, 'kx-inactive'), 0);
    assert.deepEqual(fx.standinRecords('pkexec').map((r) => r.args), [
      [installer.path, '-remove', '-silent'], [installer.path, '-install', '-silent'], [installer.path, '-start', '-silent']]);
    assert.deepEqual(installer.log().map((r) => r.phase), ['begin', 'end', 'begin', 'end', 'begin', 'end']);
  });

  it('without systemd (systemctl fails) the service counts as stopped', () => {
    process.env.KX_SYSTEMCTL_FAIL = '1';
    const installer = fx.newInstaller();
    assert.equal(addon.StartVNCServer(installer.path, 'kx-active'), 0);
    assert.equal(installer.log().filter((r) => r.phase === 'end').length, 3);
  });

  for (const refusal of ['126', '127']) {
    it(`still returns 0 when elevation is refused (pkexec exits ${refusal})`, () => {
      process.env.KX_PKEXEC_REFUSE = refusal;
      const installer = fx.newInstaller();
      assert.equal(addon.StartVNCServer(installer.path, 'kx-missing'), 0);
      assert.equal(fx.standinRecords('pkexec').length, 3);
      assert.deepEqual(installer.log(), []);
    });
  }

  it('an installer that does not exist is not offered for elevation; the result is still 0', () => {
    assert.equal(addon.StartVNCServer(path.join(fx.dir, 'no-such-installer'), 'kx-missing'), 0);
    assert.deepEqual(fx.standinRecords('pkexec'), []);
  });

  it('leaves no child behind', async () => {
    const installer = fx.newInstaller();
    addon.StartVNCServer(installer.path, 'kx-missing');
    assert.deepEqual(strayChildren(), []);
  });
});

describe('resources', () => {
  it('no descriptor, thread or child process is left behind after 1,000 calls of each function', async () => {
    const installer = fx.newInstaller();
    await fx.setClipboardFiles([fx.samplePaths.emoji, fx.samplePaths.ascii]);
    await settle();
    const fds = openDescriptors();
    const threads = threadCount();
    for (let i = 0; i < 1000; ++i) {
      assert.ok(addon.GetSystemIdleTime() >= 0);
      assert.equal(addon.GetClipboardFilePaths().length, 2);
      addon.OpenURLWithSystem('https://example.invalid/');
      addon.OpenFileWithSystem('/tmp/file', i % 2 === 0);
      assert.equal(addon.StartVNCServer(installer.path, 'kx-active'), -1);
    }
    assert.equal(addon.StartVNCServer(installer.path, 'kx-inactive'), 0);
    await settle();
    await waitFor('reaper threads to end', () => threadCount() <= threads);
    assert.equal(openDescriptors(), fds);
    assert.deepEqual(childrenOf().filter((c) => c.state === 'Z'), []);
    const started = fx.standinRecords();
    assert.ok(started.filter((r) => r.tool === 'xdg-open').length >= 1000);
    assert.deepEqual(started.filter((r) => r.fds.join() !== '0,1,2'), []);
  });

  it('children inherit none of our descriptors, not even ones without close-on-exec', async () => {
    // A second node that inherits descriptor 3 from us (so without close-on-exec)
    // and starts each kind of child.
    const installer = fx.newInstaller();
    const script = `
      const fs = require('fs');
      fs.fstatSync(3);
      const m = { exports: {} };
      process.dlopen(m, process.env.KX_ADDON);
      m.exports.StartVNCServer(process.argv[1], 'kx-missing');
      m.exports.OpenURLWithSystem('https://example.invalid/fd-probe');
      const children = () => fs.readdirSync('/proc').filter((p) => /^[0-9]+$/.test(p)).filter((p) => {
        try { const s = fs.readFileSync('/proc/' + p + '/stat', 'utf8'); return Number(s.slice(s.lastIndexOf(')') + 2).split(' ')[1]) === process.pid; } catch { return false; }
      });
      const deadline = Date.now() + 10000;
      while (children().length && Date.now() < deadline) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 20);
    `;
    fx.clearStandinLog();
    const run = spawnSync(process.execPath, ['-e', script, installer.path],
      { stdio: ['ignore', 'pipe', 'pipe', 'pipe'], env: { ...process.env, KX_ADDON: fx.addonPath }, timeout: 60000, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const records = [...fx.standinRecords(), ...installer.log()];
    assert.deepEqual(records.map((r) => r.tool).sort(), ['installer', 'installer', 'installer', 'installer', 'installer', 'installer',
      'pkexec', 'pkexec', 'pkexec', 'systemctl', 'xdg-open']);
    for (const r of records) assert.deepEqual(r.fds, [0, 1, 2], `${r.tool} ${r.args}`);
});
});
