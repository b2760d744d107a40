// The cursor the X server shows, read with XFixes, when the bars stand
// inside the region (a region that fills the screen): the arrow over the
// toolbar, its gaps, the colour bar and its swatches, whatever the tool;
// the tool's own cursor again once the pointer is back over the region.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { xdotool, xprobe, waitFor } from './lib.mjs';
import { withAnnotationScreen, TOOLBAR_X, COLORBAR } from './annotation.mjs';

const WINDOWS = [{ x: 0, y: 0, w: 1920, h: 1080, color: '#3070b0', title: 'background' }];

// Moves the pointer and waits until the cursor shown passes the test.
async function cursorAt(x, point, pass, what) {
  xdotool(x, 'mousemove', ...point);
  let seen;
  try {
    await waitFor(() => pass((seen = xprobe(x, 'cursor')).hash), 5000, what);
  } catch {
    assert.fail(`${what}: the cursor at ${point} is ${JSON.stringify(seen)}`);
  }
}

test('over bars inside the region the cursor is the arrow', async (t) => {
  await withAnnotationScreen({ windows: WINDOWS }, async (a, x) => {
    await a.start();
    // While the region is chosen the cursor over it is the arrow.
    xdotool(x, 'mousemove', 700, 600);
    await waitFor(() => a.run.stderrText().includes('CGWindowListCreate'), 10000, 'the grab');
    let arrow;
    await waitFor(() => { const c = xprobe(x, 'cursor'); arrow = c.hash; return c.width > 0; }, 5000, 'a cursor');
    await a.chooseRegion([0, 0], [1919, 1079]);

    const toolbarGap = () => { const [tx, ty] = a.bars().tool; return a.toX([tx + 8, ty + 18]); };
    const toolbarIcon = () => a.toolbarButton('circle');
    const colourGap = () => a.colorbarPoint([90, 30]);
    const swatch = () => a.colorbarPoint(COLORBAR.swatch(3));
    const sizeMenu = () => a.colorbarPoint(COLORBAR.size);
    // Undo with nothing to undo, and the logo, a disabled button.
    const undo = () => a.toolbarButton('undo');
    const logo = () => a.colorbarPoint([a.tool === 'mosaic' ? 98 : 292, 18]);
    const cases = [
      { name: 'region chosen: the move cursor over the region', tool: null, places: [toolbarGap, toolbarIcon, undo] },
      { name: 'rectangle: the cross over the region', tool: 'rectangle', places: [toolbarGap, toolbarIcon, colourGap, swatch, logo] },
      { name: 'mosaic: its pen cursor over the region', tool: 'mosaic', places: [toolbarGap, colourGap, logo] },
      { name: 'text: the cross over the region', tool: 'text', places: [toolbarIcon, undo, colourGap, sizeMenu] },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        if (c.tool) await a.pickTool(c.tool);
        const inside = [960, 700];
        await cursorAt(x, inside, (h) => h !== arrow, 'not the arrow over the region');
        const own = xprobe(x, 'cursor').hash;
        for (const place of c.places) {
          await cursorAt(x, place(), (h) => h === arrow, `the arrow over the bar at ${place.name}`);
          await cursorAt(x, inside, (h) => h === own, 'the tool\'s cursor back over the region');
        }
      });
    }
    xdotool(x, 'key', 'Escape');
    await a.ended();
  });
});
