// The X11 platform layer on a real X server: screens in bottom-left points,
// the window list front to back with its layers, the shared-memory
// screenshot, the global mouse-down monitor and the privacy settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, startX, stopX, sampleWindows, startWindowManager, xdotool, waitFor } from './lib.mjs';

const PROBE = join(BIN, 'zc_probe');
const probe = (x, args = [], env = {}) =>
  JSON.parse(execFileSync(PROBE, args, { env: { ...x.env, ...env }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));

test('window list, front to back, with bounds, names and owners', async () => {
  const x = await startX({ width: 1440, height: 900 });
  try {
    const ids = await sampleWindows(x, [
      { x: 10, y: 20, w: 300, h: 200, color: '#ff0000', title: 'back' },
      { x: 100, y: 120, w: 400, h: 300, color: '#00ff00', title: 'front 中文' },
    ]);
    xdotool(x, 'windowraise', ids[1]);
    const seen = probe(x, ['--grab', '150,150,20,20']);
    const ours = seen.windows.filter((w) => ids.includes(w.id));
    assert.deepEqual(ours.map((w) => w.name), ['front 中文', 'back']);
    assert.deepEqual(ours.map((w) => w.bounds), [[100, 120, 400, 300], [10, 20, 300, 200]]);
    for (const w of ours) {
      assert.equal(w.layer, 0);
      assert.equal(w.sharing, 1);
      assert.ok(w.pid > 0);
      assert.equal(w.owner, 'zc_testwin');
    }
    assert.deepEqual(seen.grab, { width: 20, height: 20, scale: 1, centre: '#00ff00', topLeft: '#00ff00' });
    xdotool(x, 'windowraise', ids[0]);
    assert.deepEqual(probe(x).windows.filter((w) => ids.includes(w.id)).map((w) => w.name), ['back', 'front 中文']);
    xdotool(x, 'windowunmap', '--sync', ids[0]);
    assert.deepEqual(probe(x).windows.filter((w) => ids.includes(w.id)).map((w) => w.name), ['front 中文']);
  } finally {
    await stopX(x);
  }
});

test('two monitors: frames in bottom-left points, pointer, and a grab on the second', async () => {
  const x = await startX({ width: 3360, height: 1080, monitors: [{ x: 0, y: 0, w: 1440, h: 900 }, { x: 1440, y: 0, w: 1920, h: 1080 }] });
  try {
    await sampleWindows(x, [{ x: 2000, y: 500, w: 100, h: 100, color: '#0000ff', title: 'second' }]);
    xdotool(x, 'mousemove', 1500, 100);
    const seen = probe(x, ['--grab', '2040,540,20,20']);
    assert.deepEqual(seen.screens, [{ frame: [0, 0, 1440, 900], scale: 1 }, { frame: [1440, -180, 1920, 1080], scale: 1 }]);
    assert.deepEqual(seen.mouse, [1500, 800]);
    assert.equal(seen.grab.centre, '#0000ff');
  } finally {
    await stopX(x);
  }
});

test('scale 2: points in, full pixel resolution out', async () => {
  const x = await startX({ width: 1920, height: 1080 });
  try {
    await sampleWindows(x, [{ x: 200, y: 200, w: 200, h: 200, color: '#ff00ff', title: 'hidpi' }]);
    const seen = probe(x, ['--grab', '100,100,50,50'], { QT_SCALE_FACTOR: '2' });
    assert.deepEqual(seen.screens, [{ frame: [0, 0, 960, 540], scale: 2 }]);
    assert.deepEqual([seen.grab.width, seen.grab.height, seen.grab.scale], [100, 100, 2]);
    assert.equal(seen.grab.topLeft, '#ff00ff'); // point (100,100) is pixel (200,200)
  } finally {
    await stopX(x);
  }
});

// Global coordinates start at the primary screen's top left wherever it lies
// on the root: screens, pointer, window bounds and the grab all agree.
const OFFSET_CASES = [
  {
    name: 'the primary offset vertically',
    screen: { width: 3360, height: 1080, monitors: [{ x: 0, y: 180, w: 1440, h: 900 }, { x: 1440, y: 0, w: 1920, h: 1080 }] },
    window: { x: 100, y: 280, w: 200, h: 100 }, pointer: [150, 330],
    screens: [[0, 0, 1440, 900], [1440, 0, 1920, 1080]], mouse: [150, 750], bounds: [100, 100, 200, 100],
  },
  {
    name: 'the primary not the leftmost',
    screen: { width: 3200, height: 1080, monitors: [{ x: 1280, y: 0, w: 1920, h: 1080 }, { x: 0, y: 0, w: 1280, h: 1024 }] },
    window: { x: 100, y: 100, w: 200, h: 100 }, pointer: [150, 150],
    screens: [[0, 0, 1920, 1080], [-1280, 56, 1280, 1024]], mouse: [-1130, 930], bounds: [-1180, 100, 200, 100],
  },
];

test('no monitor at the root origin: everything from the primary screen', async (t) => {
  for (const k of OFFSET_CASES) {
    await t.test(k.name, async () => {
      const x = await startX(k.screen);
      try {
        const [id] = await sampleWindows(x, [{ ...k.window, color: '#00ffff', title: 'offset' }]);
        xdotool(x, 'mousemove', ...k.pointer);
        const [bx, by] = k.bounds;
        const seen = probe(x, ['--grab', `${bx + 90},${by + 40},20,20`]);
        assert.deepEqual(seen.screens.map((s) => s.frame), k.screens);
        assert.deepEqual(seen.mouse, k.mouse);
        assert.deepEqual(seen.windows.find((w) => w.id === id).bounds, k.bounds);
        assert.equal(seen.grab.centre, '#00ffff');
      } finally {
        await stopX(x);
      }
    });
  }
});

// Windows of the desktop's own kinds, made as desktops, panels and GTK's
// client-side decorations make them.
test('window types and client-side decorations', async () => {
  const x = await startX({ width: 1440, height: 900 });
  try {
    const proc = spawn(join(BIN, 'zc_typedwin'), [
      '0,0,1440,900,DESKTOP,#204060', '0,860,1440,40,DOCK,#00ff00', '200,0,300,30,UTILITY,#ffffff',
      '400,400,100,100,POPUP_MENU,#ffffff', '100,100,300,200,NORMAL,#ff0000,20:20:10:30,#303030',
      '800,100,200,200,DIALOG,#0000ff', '600,600,50,50,-,#0000ff',
    ], { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
    x.pids.push(proc.pid);
    let out = '';
    proc.stdout.on('data', (d) => { out += d; });
    await waitFor(() => out.includes('\n'), 10000, 'typed windows');
    const ids = out.trim().split(' ').slice(1).map(Number);
    const seen = probe(x).windows;
    const of = (i) => seen.find((w) => w.id === ids[i]);
    assert.equal(of(0), undefined, 'the desktop is left out');
    assert.deepEqual([1, 2, 3, 4, 5, 6].map((i) => [of(i).layer, of(i).bounds]), [
      [20, [0, 860, 1440, 40]],
      [19, [200, 0, 300, 30]],
      [101, [400, 400, 100, 100]],
      [0, [120, 110, 260, 160]],
      [0, [800, 100, 200, 200]],
      [0, [600, 600, 50, 50]],
    ]);
  } finally {
    await stopX(x);
  }
});

// Under a reparenting window manager a press on our own window lands on the
// manager's frame around it: still ours, never another application's.
test('a left press on our own framed window is not another application\'s', async () => {
  const x = await startX({ width: 1280, height: 800 });
  try {
    await startWindowManager(x);
    await sampleWindows(x, [{ x: 800, y: 100, w: 300, h: 200, color: '#ff0000', title: 'other' }], { frameless: false });
    const proc = spawn(PROBE, ['--watch-clicks', '100,150,400,300'], { env: x.env, stdio: ['ignore', 'pipe', 'ignore'] });
    x.pids.push(proc.pid);
    let out = '';
    proc.stdout.on('data', (d) => { out += d; });
    await waitFor(() => out.includes('ready'), 10000, 'our window');
    const id = out.match(/ready (\d+)/)[1];
    const frame = execFileSync('xprop', ['-id', id, '_NET_FRAME_EXTENTS'], { env: x.env, encoding: 'utf8' });
    const [, , top] = frame.match(/= (.*)$/m)[1].split(', ').map(Number);
    assert.ok(top > 0, `no title bar: ${frame}`);
    const g = Object.fromEntries(xdotool(x, 'getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')));
    const [cx, cy] = [Number(g.X), Number(g.Y)];
    // Held for several of the monitor's 50 ms looks at the button.
    const press = (px, py) => xdotool(x, 'mousemove', px, py, 'mousedown', 1, 'sleep', '0.25', 'mouseup', 1, 'sleep', '0.25');
    press(cx + 150, cy - Math.ceil(top / 2)); // our title bar
    press(cx + 200, cy + 150);                // inside our window
    press(900, 200);                          // the other application's window
    await waitFor(() => out.includes('other-click'), 5000, 'the press on the other window');
    assert.equal((out.match(/^other-click$/gm) ?? []).length, 1, out);
  } finally {
    await stopX(x);
  }
});

// The desktop's privacy settings: the running desktop's own program, and on
// Plasma its page of application permissions (never the screen locker's).
// Stand-ins for the settings programs note how they were started.
const SETTINGS_CASES = [
  { name: 'Plasma with the application permissions page', desktop: 'KDE', programs: ['gnome-control-center', 'systemsettings'],
    modules: ['kcm_app-permissions', 'kcm_flatpak'], opened: 'systemsettings kcm_app-permissions' },
  { name: 'Plasma with its older page name', desktop: 'KDE', programs: ['gnome-control-center', 'systemsettings'],
    modules: ['kcm_flatpak'], opened: 'systemsettings kcm_flatpak' },
  { name: 'Plasma without either page: the start page', desktop: 'KDE', programs: ['systemsettings'],
    modules: [], opened: 'systemsettings' },
  { name: 'Plasma 5', desktop: 'KDE', programs: ['systemsettings5'], modules: ['kcm_flatpak'], opened: 'systemsettings5 kcm_flatpak' },
  { name: 'GNOME', desktop: 'GNOME', programs: ['systemsettings', 'gnome-control-center'], modules: [],
    opened: 'gnome-control-center sharing' },
  { name: 'the first desktop named leads', desktop: 'ubuntu:GNOME:KDE', programs: ['systemsettings', 'gnome-control-center'],
    modules: [], opened: 'gnome-control-center sharing' },
  { name: 'Xfce', desktop: 'XFCE', programs: ['systemsettings', 'gnome-control-center', 'xfce4-settings-manager'], modules: [],
    opened: 'xfce4-settings-manager' },
  { name: 'an unknown desktop: whichever there is', desktop: 'Foo', programs: ['systemsettings'], modules: ['kcm_app-permissions'],
    opened: 'systemsettings kcm_app-permissions' },
  { name: 'none there', desktop: 'KDE', programs: [], modules: [], opened: null },
];

test('the privacy settings of the running desktop', async (t) => {
  const x = await startX({ width: 640, height: 480 });
  try {
    for (const k of SETTINGS_CASES) {
      await t.test(k.name, async () => {
        const dir = mkdtempSync(join(tmpdir(), 'zc-settings-'));
        try {
          const bin = join(dir, 'bin'), plugins = join(dir, 'plugins'), noted = join(dir, 'opened');
          mkdirSync(bin);
          mkdirSync(join(plugins, 'plasma/kcms/systemsettings'), { recursive: true });
          for (const p of k.programs)
            writeFileSync(join(bin, p), `#!/bin/sh\necho "$(basename "$0") $*" > '${noted}.part' && mv '${noted}.part' '${noted}'\n`, { mode: 0o755 });
          for (const m of k.modules) writeFileSync(join(plugins, 'plasma/kcms/systemsettings', `${m}.so`), '');
          const env = { ...x.env, PATH: `${bin}:/usr/bin:/bin`, XDG_CURRENT_DESKTOP: k.desktop, QT_PLUGIN_PATH: plugins };
          const r = spawnSync(PROBE, ['--open-privacy-settings'], { env, encoding: 'utf8', timeout: 10000 });
          if (k.opened === null) {
            assert.match(r.stderr, /^no desktop privacy settings found$/m);
            assert.equal(existsSync(noted), false);
          } else {
            await waitFor(() => existsSync(noted), 5000, 'the settings program');
            assert.equal(readFileSync(noted, 'utf8').trim(), k.opened);
          }
        } finally {
          rmSync(dir, { recursive: true, force: true });
        }
      });
    }
  } finally {
    await stopX(x);
  }
});
