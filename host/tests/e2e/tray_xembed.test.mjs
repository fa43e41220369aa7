// The tray on an X11 tray host (trayer, XEmbed) with the real program: closing hides the
// window, the tray icon brings it back, its menu quits. A private session bus without a
// StatusNotifierWatcher makes the program choose the XEmbed icon.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { hostBinary, isolatedHome, startHost, startSession, stopHost, waitFor, waitForExit, x11 } from './lib/index.mjs';
import {
  removeHome, WARNING_LINE, chooseOnlyEntry, clickTray, closeThroughWindowManager, closeWithAltF4, dismissMenus, exitRecordingWrapper, hostWindows, isShown, menuOpens, privateBus,
} from './tray_desktop.mjs';

const PROGRAM = 'korveline-j7';
const FAULTS_PROGRAM = 'korveline-j7-faults';

let bus;
before(async () => { bus = await privateBus(); });
after(async () => { await bus?.stop(); });

async function startProgram(t, { program = PROGRAM, env = {} } = {}) {
  const home = isolatedHome('j7-tray-');
  const host = startHost({ binary: hostBinary(program), env: { ...home.env, ...bus.env, NO_AT_BRIDGE: '1', ...env } });
  t.after(async () => { await stopHost(host); removeHome(home); });
  const windows = await hostWindows(program);
  return { host, home, windows };
}

const shown = (program, id) => waitFor(() => isShown(program, id), { what: 'window "main" to be shown' });
const hidden = (program, id) => waitFor(async () => !(await isShown(program, id)), { what: 'window "main" to be hidden' });

describe('tray icon on an XEmbed tray', () => {
  test('closing window "main" hides it and the program lives on', async (t) => {
    const { host, windows } = await startProgram(t);
    await closeWithAltF4(windows.main);
    await hidden(PROGRAM, windows.main);
    assert.equal(host.child.exitCode, null);
    // The tray icon is still there.
    assert.ok((await x11.findWindows({ className: `^${PROGRAM}-tray$` })).includes(windows.tray));
  });

  test('a left click brings back a hidden and a minimized window', async (t) => {
    const { windows } = await startProgram(t);
    await closeThroughWindowManager(windows.main);
    await hidden(PROGRAM, windows.main);
    await clickTray(windows.tray, 1);
    await shown(PROGRAM, windows.main);
    await dismissMenus(PROGRAM, windows);  // the menu opens on a left click as well

    await x11.minimizeWindow(windows.main);
    await hidden(PROGRAM, windows.main);
    await clickTray(windows.tray, 1);
    await shown(PROGRAM, windows.main);
    await dismissMenus(PROGRAM, windows);
  });

  test('a right click opens the menu and leaves the window alone', async (t) => {
    const { host, windows } = await startProgram(t);
    await closeThroughWindowManager(windows.main);
    await hidden(PROGRAM, windows.main);
    await clickTray(windows.tray, 3);
    await menuOpens(PROGRAM, windows);
    assert.equal(await isShown(PROGRAM, windows.main), false);
    await dismissMenus(PROGRAM, windows);
    assert.equal(await isShown(PROGRAM, windows.main), false);
    assert.equal(host.child.exitCode, null);
  });

  test('the menu entry ends the program with exit code 0', async (t) => {
    const { host, windows } = await startProgram(t);
    await clickTray(windows.tray, 3);
    await chooseOnlyEntry(PROGRAM, windows, await menuOpens(PROGRAM, windows));
    assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
  });

  test('a second start shows the hidden window and hands over', async (t) => {
    const { host, home, windows } = await startProgram(t);
    await closeThroughWindowManager(windows.main);
    await hidden(PROGRAM, windows.main);
    const second = startHost({ binary: hostBinary(PROGRAM), env: { ...home.env, ...bus.env, NO_AT_BRIDGE: '1' } });
    assert.deepEqual(await waitForExit(second), { code: 0, signal: null });
    await shown(PROGRAM, windows.main);
    assert.equal(host.child.exitCode, null);
  });

  test('an undecodable picture gives one warning line and a working tray', async (t) => {
    const { host, windows } = await startProgram(t, { program: FAULTS_PROGRAM, env: { J7_FAULT: 'tray-icon' } });
    await closeThroughWindowManager(windows.main);
    await hidden(FAULTS_PROGRAM, windows.main);
    await clickTray(windows.tray, 1);
    await shown(FAULTS_PROGRAM, windows.main);
    await dismissMenus(FAULTS_PROGRAM, windows);
    await clickTray(windows.tray, 3);
    await chooseOnlyEntry(FAULTS_PROGRAM, windows, await menuOpens(FAULTS_PROGRAM, windows));
    assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
    const lines = host.stderr().split('\n');
    assert.equal(lines.filter((line) => line === WARNING_LINE).length, 1, host.stderr());
    assert.equal(lines.filter((line) => line.includes('无法加载图标')).length, 1);
  });

  test('the shipped picture gives no warning', async (t) => {
    const { host, windows } = await startProgram(t);
    await clickTray(windows.tray, 3);
    await chooseOnlyEntry(PROGRAM, windows, await menuOpens(PROGRAM, windows));
    await waitForExit(host);
    assert.ok(!host.stderr().includes('无法加载图标'), host.stderr());
  });

  test('Quit still ends the program after the page relabelled it', async (t) => {
    const home = isolatedHome('j7-tray-');
    const wrapper = exitRecordingWrapper(hostBinary(PROGRAM), home.root);
    const session = await startSession({ binary: wrapper.path, env: { ...home.env, ...bus.env, NO_AT_BRIDGE: '1' } });
    t.after(async () => { await session.close(); removeHome(home); });
    const windows = await hostWindows(PROGRAM);
    for (const lang of ['en_US', 'en_US']) {
      assert.deepEqual(await session.evaluate(`hostApi.core.invoke('update_tray_language', {lang: '${lang}'})`), { ok: true, value: null });
    }
    await clickTray(windows.tray, 3);
    await chooseOnlyEntry(PROGRAM, windows, await menuOpens(PROGRAM, windows));
    assert.equal(await waitFor(() => wrapper.exitCode() !== null && { code: wrapper.exitCode() }, { timeout: 30000, what: 'the host to exit' }).then((r) => r.code), 0);
  });
});
