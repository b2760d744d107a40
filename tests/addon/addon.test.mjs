// The add-on as its host sees it, on both builds: the Linux .node under the
// Linux node, and the Windows .node under the Windows node.exe (wine). What a
// platform supplies (clipboard filler, services, installer) comes from its
// fixture in lib/.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const { setUp } = await import(process.platform === 'win32' ? './lib/fixture-win32.mjs' : './lib/fixture-linux.mjs');

const EXPORTS = ['GetSystemIdleTime', 'GetClipboardFilePaths', 'OpenURLWithSystem', 'OpenFileWithSystem', 'StartVNCServer'];

function load(file, exportsObject = {}) {
  const module = { exports: exportsObject };
  process.dlopen(module, file);
  return module.exports;
}

let fx;
let addon;
before(async () => {
  fx = await setUp();
  addon = load(fx.addonPath);
});
after(() => fx?.tearDown());

describe('module and registration', () => {
  it('exports both entry points, and the version one answers 8', () => {
    assert.deepEqual(fx.entryPoints(), { register: true, version: 8 });
  });

  it('sets the five functions on the exports, in order, each without a name', () => {
    assert.deepEqual(Object.keys(addon), EXPORTS);
    for (const name of EXPORTS) {
      assert.equal(typeof addon[name], 'function', name);
      assert.equal(addon[name].name, '', name);
    }
  });

  it('gives each registration function objects of its own', () => {
    const again = load(fx.addonPath);
    for (const name of EXPORTS) assert.notEqual(again[name], addon[name], name);
    assert.deepEqual(Object.keys(again), EXPORTS);
  });

  it('leaves the exception of a failed exports write pending, and it reaches the loader', () => {
    // The exports object is the module's to write; this one refuses one key.
    const refusal = new RangeError('no room for OpenURLWithSystem');
    const attempted = [];
    const target = {};
    const exportsObject = new Proxy(target, {
      set(t, key, value) {
        attempted.push(key);
        if (key === 'OpenURLWithSystem') throw refusal;
        t[key] = value;
        return true;
      },
    });
    assert.throws(() => load(fx.addonPath, exportsObject), (e) => e === refusal);
    assert.deepEqual(Object.keys(target), ['GetSystemIdleTime', 'GetClipboardFilePaths']);
    assert.deepEqual(attempted, ['GetSystemIdleTime', 'GetClipboardFilePaths', 'OpenURLWithSystem']);
  });
});

// The add-on in a stand-in Node-API host (helpers/fake_host.cc), so that any
// Node-API step can be made to fail with the status of our choosing.
describe('failures inside Node-API steps', () => {
  const statusCases = [
    // [what, fault, expected kind, expected message]
    ['object expected (2)', 'napi_set_property:3:2:An object was expected', 'TypeError', 'An object was expected'],
    ['string expected (3)', 'napi_set_property:3:3:A string was expected', 'TypeError', 'A string was expected'],
    ['number expected (6)', 'napi_set_property:3:6:A number was expected', 'TypeError', 'A number was expected'],
    ['boolean expected (7)', 'napi_set_property:3:7:A boolean was expected', 'TypeError', 'A boolean was expected'],
    ['invalid argument (1)', 'napi_set_property:3:1:Invalid argument', 'Error', 'Invalid argument'],
    ['generic failure (9)', 'napi_set_property:3:9:Unknown failure', 'Error', 'Unknown failure'],
    ['array expected (8)', 'napi_set_property:3:8:An array was expected', 'Error', 'An array was expected'],
    ['a failure without a message', 'napi_set_property:3:9', 'Error', 'Error in native callback'],
  ];
  for (const [what, fault, kind, message] of statusCases) {
    it(`registration: ${what} leaves a pending ${kind} and registration goes on`, () => {
      const { status, report } = fx.fakeHost(['--fault', fault]);
      assert.equal(status, 0);
      assert.equal(report.registered, true);
      assert.deepEqual(report.registrationPending, { type: 'error', kind, message });
      // With the exception pending the runtime refuses the later steps, as the
      // real loader above shows: only the first two are set.
      assert.deepEqual(report.exports.map((e) => e.key), EXPORTS.slice(0, 2));
      assert.equal(report.registrationCalls.filter((c) => c === 'napi_set_property').length, 5);
    });
  }

  it('registration: the first failure\'s exception is the one that stays pending', () => {
    // Creating the third function fails; setting the empty value then fails too.
    const { report } = fx.fakeHost(['--fault', 'napi_create_function:3:9:first']);
    assert.deepEqual(report.registrationPending, { type: 'error', kind: 'Error', message: 'first' });
    assert.deepEqual(report.exports.map((e) => e.key), EXPORTS.slice(0, 2));
  });

  it('registration: every function object carries a finalizer for its binding', () => {
    const { report } = fx.fakeHost([]);
    assert.equal(report.finalizers, 5);
    assert.deepEqual(report.exports.map((e) => e.value), EXPORTS.map(() => ({ type: 'function', name: '' })));
    assert.equal(report.registrationPending, null);
  });

  const callCases = [
    // [function, args, fault, expected result, expected pending]
    ['StartVNCServer', ['s:only one'], 'napi_create_double:1:6:A number was expected', null,
      { type: 'error', kind: 'TypeError', message: 'A number was expected' }],
    ['GetSystemIdleTime', [], 'napi_create_double:1:9', null,
      { type: 'error', kind: 'Error', message: 'Error in native callback' }],
    // A function that returns nothing hands back no value, which the runtime reads as undefined.
    ['OpenURLWithSystem', ['n:42'], 'napi_typeof:1:1:Invalid argument', null,
      { type: 'error', kind: 'Error', message: 'Invalid argument' }],
    ['StartVNCServer', ['s:a'], null, { type: 'number', value: -2 }, null],
  ];
  for (const [fn, args, fault, result, pending] of callCases) {
    it(`${fn}(${args.join(', ')}) with ${fault ?? 'no fault'}`, () => {
      const argv = ['--call', fn, ...args.flatMap((a) => ['--arg', a])];
      if (fault) argv.push('--fault', fault);
      const { status, report } = fx.fakeHost(argv);
      assert.equal(status, 0);
      assert.deepEqual(report.result, result);
      assert.deepEqual(report.pending, pending);
    });
  }

  const fatalCases = [
    // A failure while the error is being built or thrown ends the process.
    [['--fault', 'napi_create_double:1:9', '--fault', 'napi_get_last_error_info:1:9'], 'Error::New', 'napi_get_last_error_info'],
    [['--fault', 'napi_create_double:1:9', '--fault', 'napi_is_exception_pending:1:9'], 'Error::New', 'napi_is_exception_pending'],
    [['--fault', 'napi_create_double:1:9', '--fault', 'napi_close_handle_scope:1:9'], 'HandleScope::~HandleScope', 'napi_close_handle_scope'],
    [['--fault', 'napi_create_double:1:9', '--fault', 'napi_throw:1:9'], 'Error::ThrowAsJavaScriptException', 'napi_throw'],
  ];
  for (const [faults, location, message] of fatalCases) {
    it(`a failed ${message} while raising the error ends the process (${location})`, () => {
      const { status, report } = fx.fakeHost(['--call', 'GetSystemIdleTime', ...faults]);
      assert.equal(status, 3);
      assert.deepEqual({ location: report.fatal.location, message: report.fatal.message }, { location, message });
    });
  }

  it('binds Node-API from the host\'s own executable when no libnode.dll is loaded', () => {
    assert.deepEqual(fx.fakeHost(['--call', 'StartVNCServer']).report.origins, ['host']);
  });

  it('binds Node-API from libnode.dll when the host has loaded it', { skip: process.platform !== 'win32' && 'the delay-load binding is a Windows matter' }, () => {
    assert.deepEqual(fx.fakeHost(['--libnode', '--call', 'StartVNCServer']).report.origins, ['libnode']);
  });
});

describe('argument tables', () => {
  it('GetSystemIdleTime and GetClipboardFilePaths ignore any arguments', () => {
    for (const args of [[], [42], ['x'], ['x', 1]]) {
      const idle = addon.GetSystemIdleTime(...args);
      assert.ok(Number.isInteger(idle) && idle >= -1 && idle <= 0xffffffff, String(idle));
      assert.ok(Array.isArray(addon.GetClipboardFilePaths(...args)));
    }
  });

  it('OpenURLWithSystem and OpenFileWithSystem return undefined, doing nothing, without a string', () => {
    for (const args of [[], [42], [true], [null], [undefined], [{}], [42, 'x']]) {
      assert.equal(addon.OpenURLWithSystem(...args), undefined);
      assert.equal(addon.OpenFileWithSystem(...args), undefined);
    }
  });

  it('StartVNCServer gives -2 for bad arguments and touches no service', () => {
    const installer = fx.newInstaller();
    const cases = [[], [installer.path], [installer.path, 5], [5, 'svc'], [installer.path, null], [installer.path, undefined],
      [true, false], [{}, 'svc']];
    for (const args of cases) assert.equal(addon.StartVNCServer(...args), -2, JSON.stringify(args));
    assert.deepEqual(installer.log(), []);
  });
});

describe('what the system is asked to open', () => {
  // Explorer on Windows; on Linux the desktop's opener, which gets the folder
  // when there is no file manager to select the file in.
  const windows = process.platform === 'win32';
  const shown = (p, select) => (windows ? `explorer.exe ${select ? '/select, ' : ''}"${p}"` : select ? path.dirname(p) : p);

  it('a URL or a path reaches the system whole', async () => {
    for (const p of Object.values(fx.samplePaths)) {
      assert.deepEqual(await fx.opened(addon, 'OpenFileWithSystem', p), [shown(p, true)]);
      assert.deepEqual(await fx.opened(addon, 'OpenFileWithSystem', p, false), [shown(p, false)]);
    }
    assert.deepEqual(await fx.opened(addon, 'OpenURLWithSystem', 'https://ok.example/?q=😀'), ['https://ok.example/?q=😀']);
  });

  it('nothing opens for a text that a NUL would cut short, or a path holding a double quote', async () => {
    const p = fx.samplePaths.ascii;
    const folder = path.dirname(p);
    const cases = [
      ['OpenURLWithSystem', 'https://ok.example/\0;x'],
      ['OpenURLWithSystem', '\0https://ok.example/'],
      ['OpenFileWithSystem', `${p}\0b`],
      ['OpenFileWithSystem', `${p}\0b`, false],
      ['OpenFileWithSystem', `${p}\0`, true],
      // No Windows name holds one; here it would end the quoted path early.
      ['OpenFileWithSystem', `${folder}" /root,"${folder}`],
      ['OpenFileWithSystem', `${folder}${path.sep}it's "quoted".txt`, false],
      ['OpenFileWithSystem', '"', true],
    ];
    for (const [fn, ...args] of cases) assert.deepEqual(await fx.opened(addon, fn, ...args), [], `${fn} ${JSON.stringify(args)}`);
  });
});

describe('clipboard file list (UTF-8 and UTF-16 round trip)', () => {
  it('gives back the paths another program put there, unchanged and in order', async () => {
    const { ascii, nonAscii, emoji } = fx.samplePaths;
    for (const paths of [[ascii], [emoji, nonAscii, ascii], [nonAscii, emoji]]) {
      await fx.setClipboardFiles(paths);
      assert.deepEqual(addon.GetClipboardFilePaths(), paths);
    }
  });

  it('turns an unpaired surrogate in a Windows path into U+FFFD', { skip: process.platform !== 'win32' && 'Linux paths are bytes: see the desktop tests' }, async () => {
    await fx.setClipboardFiles(['C:\\odd {D800} name.txt', 'C:\\after.txt']);
    assert.deepEqual(addon.GetClipboardFilePaths(), ['C:\\odd \uFFFD name.txt', 'C:\\after.txt']);
  });

  it('reads thousands of paths whole and in order, the long ones around the first buffer\'s 260 units too', async () => {
    const { ascii, nonAscii, emoji } = fx.samplePaths;
    const dir = path.dirname(ascii);
    // A path of exactly this many UTF-16 units (a JavaScript string's length).
    const ofUnits = (units, tail = '') => {
      const head = path.join(dir, 'f');
      return head + 'x'.repeat(units - head.length - tail.length) + tail;
    };
    const long = [258, 259, 260, 261, 1000, 520, 259].map((n) => ofUnits(n));
    // A surrogate pair in units 259 and 260: a cut after 259 units would split it.
    long.push(ofUnits(261, '😀x'));
    const paths = [];
    for (let i = 0; i < 2000; ++i) {
      paths.push(path.join(dir, `file ${i}.txt`));
      if (i % 250 === 0) paths.push(long[i / 250]);
    }
    paths.push(nonAscii, emoji);
    await fx.setClipboardFiles(paths);
    const got = addon.GetClipboardFilePaths();
    assert.equal(got.length, paths.length);
    assert.deepEqual(got.filter((p, i) => p !== paths[i]), []);
  });

  it('gives [] when the clipboard holds text', async () => {
    await fx.setClipboardText(fx.samplePaths.ascii);
    assert.deepEqual(addon.GetClipboardFilePaths(), []);
  });
});

describe('StartVNCServer', () => {
  it('returns -1 for a running or starting service and runs nothing', () => {
    const installer = fx.newInstaller();
    for (const service of fx.runningServices) assert.equal(addon.StartVNCServer(installer.path, service), -1, service);
    assert.deepEqual(installer.log(), []);
  });

  it('an installer that cannot be found still gives 0: nothing reports whether the runs started', () => {
    const installer = fx.newInstaller();
    const missing = path.join(installer.dir, `no-such-installer${process.platform === 'win32' ? '.exe' : ''}`);
    for (const service of fx.stoppedServices) assert.equal(addon.StartVNCServer(missing, service), 0, service);
    assert.deepEqual(installer.log(), []);
  });

  it('a NUL in the installer path or the service name is a bad argument: -2, nothing run', () => {
    const installer = fx.newInstaller();
    const [stopped] = fx.stoppedServices;
    const [running] = fx.runningServices;
    for (const args of [[`${installer.path}\0 -x`, stopped], [installer.path, `${stopped}\0x`], [installer.path, `${running}\0`],
      [`\0${installer.path}`, running]]) {
      assert.equal(addon.StartVNCServer(...args), -2, JSON.stringify(args));
    }
    assert.deepEqual(installer.log(), []);
  });

  it('runs nothing for a path that names no program, and returns 0 at once', () => {
    // The shell would open any of these with some other program (a folder with
    // the file manager, a document with its editor) and hand back that one's
    // process, to be waited on with no time limit.
    const installer = fx.newInstaller();
    const document = path.join(installer.dir, 'notes.txt');
    fs.writeFileSync(document, 'not a program\n');
    const cases = [
      ['its folder', installer.dir],
      ['its folder with a trailing separator', installer.dir + path.sep],
      ['a text document', document],
      ...fx.notPrograms(installer),
    ];
    const [stopped] = fx.stoppedServices;
    for (const [what, file] of cases) assert.deepEqual(fx.installerRuns(addon, file, stopped), { result: 0, runs: [] }, what);
    assert.deepEqual(installer.log(), []);
  });

  it('runs the installer under its full path, a bare name being the file in the working directory', () => {
    const installer = fx.newInstaller();
    const [stopped] = fx.stoppedServices;
    const runs = ['-remove -silent', '-install -silent', '-start -silent'].map((parameters) => ({ file: installer.path, parameters }));
    assert.deepEqual(fx.installerRuns(addon, installer.path, stopped), { result: 0, runs });
    assert.deepEqual(fx.installerRuns(addon, path.basename(installer.path), stopped, { cwd: installer.dir }), { result: 0, runs });
  });

  it('for a stopped or missing service runs remove, install, start, each after the previous ended, then 0', () => {
    for (const service of fx.stoppedServices) {
      const installer = fx.newInstaller();
      assert.equal(addon.StartVNCServer(installer.path, service), 0, service);
      // All three have ended by the time the call returns.
      assert.deepEqual(installer.log().map((r) => [r.phase, r.args]), [
        ['begin', ['-remove', '-silent']], ['end', ['-remove', '-silent']],
        ['begin', ['-install', '-silent']], ['end', ['-install', '-silent']],
        ['begin', ['-start', '-silent']], ['end', ['-start', '-silent']],
      ], service);
    }
  });
});
