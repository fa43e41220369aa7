// Window "main" on screens of several sizes, each a desktop of its own (Xvfb, openbox, trayer):
// where the work area cannot hold 1530 x 865 with the frame, the window opens at the largest size
// that fits, frame included, centred, with a minimum no larger, and it is sized before it is
// mapped (no jump); where it fits, it keeps 1530 x 865 and that minimum.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { startDesktop } from './lib/desktop.mjs';
import { isolatedHome, startSession, waitFor, x11 } from './lib/index.mjs';
import { mainWindow } from './lib/simulate.mjs';

const WANTED = { width: 1530, height: 865 };

// The x11 helpers speak to $DISPLAY; each test file runs in a process of its own.
const outsideDisplay = process.env.DISPLAY;

describe('window "main" on a screen of its size', () => {
  for (const size of ['1366x768', '1536x864', '1920x1080']) {
    test(`${size}: the whole window, frame included, lies inside the work area`, async (t) => {
      const desktop = await startDesktop({ size });
      const home = isolatedHome('j7-screen-');
      process.env.DISPLAY = desktop.display;
      let session;
      t.after(async () => {
        await session?.close();
        home.cleanup();
        await desktop.stop();
        process.env.DISPLAY = outsideDisplay;
      });
      session = await startSession({ env: { ...home.env, DISPLAY: desktop.display, G_MESSAGES_DEBUG: 'j7-shell' } });
      const id = await mainWindow({ pid: session.hostPid() });

      const area = await x11.workArea();
      const frame = await waitFor(() => x11.frameExtents(id), { what: 'the window frame' });
      const room = { width: area.width - frame.left - frame.right, height: area.height - frame.top - frame.bottom };
      const fits = WANTED.width <= room.width && WANTED.height <= room.height;
      const client = await x11.clientGeometry(id);
      assert.deepEqual({ width: client.width, height: client.height },
        { width: Math.min(WANTED.width, room.width), height: Math.min(WANTED.height, room.height) });
      assert.deepEqual(await x11.minimumSize(id), { width: Math.min(WANTED.width, room.width), height: Math.min(WANTED.height, room.height) });

      const outer = await x11.outerGeometry(id);
      assert.ok(outer.x >= area.x && outer.y >= area.y && outer.x + outer.width <= area.x + area.width &&
        outer.y + outer.height <= area.y + area.height, `${JSON.stringify(outer)} in ${JSON.stringify(area)}`);
      if (!fits) {
        // Centred on the work area, and sized before it was mapped, not corrected afterwards.
        assert.ok(Math.abs(outer.x + outer.width / 2 - (area.x + area.width / 2)) <= 1, JSON.stringify(outer));
        assert.ok(Math.abs(outer.y + outer.height / 2 - (area.y + area.height / 2)) <= 1, JSON.stringify(outer));
        assert.match(session.driver.log, /window "main" fitted to its monitor's work area .* before mapping/);
      }
      assert.doesNotMatch(session.driver.log, /fitted to its monitor's work area .* once mapped/);
    });
  }
});
