// A desktop with no tray at all (no StatusNotifierWatcher, no XEmbed tray manager): a hidden
// window could never come back, so closing window "main" ends the program with exit code 0.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { buildDir, hostBinary, isolatedHome, startHost, stopHost, waitFor, waitForExit } from './lib/index.mjs';
import { desktopWithoutTray, privateBus, removeHome } from './tray_desktop.mjs';

const run = promisify(execFile);
const PROGRAM = 'korveline-j7';

let desktop;
let bus;
before(async () => {
  desktop = await desktopWithoutTray();
  bus = await privateBus();
});
after(async () => {
  await bus?.stop();
  await desktop?.stop();
});

describe('no tray on the desktop', () => {
  test('closing window "main" ends the program with exit code 0', async (t) => {
    const home = isolatedHome('j7-no-tray-');
    const host = startHost({ binary: hostBinary(PROGRAM), env: { ...home.env, ...bus.env, ...desktop.env, NO_AT_BRIDGE: '1' } });
    t.after(async () => { await stopHost(host); removeHome(home); });
    const main = await waitFor(async () => {
      const ids = await desktop.xdotool('search', '--onlyvisible', '--class', `^${PROGRAM}$`);
      return ids ? Number(ids.split('\n')[0]) : null;
    }, { timeout: 60000, what: 'window "main"' });
    // The icon exists but no tray manager ever embeds (maps) it.
    assert.equal(await desktop.xdotool('search', '--onlyvisible', '--class', `^${PROGRAM}-tray$`), '');
    await run(join(buildDir(), 'tests', 'app', 'tray_close_window'), [String(main)], { env: { ...process.env, ...desktop.env } });
    assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
  });
});
