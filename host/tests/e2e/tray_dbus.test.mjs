// The tray as a StatusNotifierItem on a private D-Bus session with a test watcher: the item
// registers, Activate brings window "main" back, the dbusmenu menu follows the page's language
// and its entry ends the program with exit code 0.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { hostBinary, isolatedHome, startHost, startSession, stopHost, waitFor, waitForExit, x11 } from './lib/index.mjs';
import {
  removeHome, WARNING_LINE, closeThroughWindowManager, closeWithAltF4, dismissMenus, exitRecordingWrapper, gdbusCall, isShown, menuEntries, menuRevision, openMenus, privateBus, startWatcher,
} from './tray_desktop.mjs';

const PROGRAM = 'korveline-j7';
const ITEM = '/StatusNotifierItem';

/** A bus with a watcher, torn down after the test. */
async function desktopBus(t, watcherOptions) {
  const bus = await privateBus();
  const watcher = await startWatcher(bus, watcherOptions);
  t.after(async () => { await watcher.stop(); await bus.stop(); });
  return { bus, watcher };
}

function programEnv(home, bus, extra = {}) {
  return { ...home.env, ...bus.env, NO_AT_BRIDGE: '1', ...extra };
}

async function startProgram(t, bus, { program = PROGRAM, env = {} } = {}) {
  const home = isolatedHome('j7-tray-dbus-');
  const host = startHost({ binary: hostBinary(program), env: programEnv(home, bus, env) });
  t.after(async () => { await stopHost(host); removeHome(home); });
  const main = await x11.waitForWindow({ className: `^${program}$`, onlyVisible: true }, { timeout: 60000 });
  return { host, main };
}

const property = (bus, item, name) =>
  gdbusCall(bus, item, ITEM, 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', name);

describe('tray icon as a StatusNotifierItem', () => {
  test('the item registers with its tooltip, picture and the Chinese Quit entry', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    await startProgram(t, bus);
    const item = await watcher.registered();
    assert.match(item, /^org\.kde\.StatusNotifierItem-\d+-\d+$/);
    assert.match(await property(bus, item, 'Title'), /'KORVELINE J7'/);
    assert.match(await property(bus, item, 'ToolTip'), /'KORVELINE J7'/);
    assert.match(await property(bus, item, 'ItemIsMenu'), /false/);
    assert.match(await property(bus, item, 'Menu'), /'\/MenuBar'/);
    assert.match(await property(bus, item, 'IconPixmap'), /^\(<\[\(128, 128, \[byte /);
    const entries = await menuEntries(bus, item);
    assert.deepEqual(entries.map((e) => e.label), ['退出']);
    // No XEmbed icon besides it.
    assert.deepEqual(await x11.findWindows({ className: `^${PROGRAM}-tray$` }), []);
  });

  test('Activate shows a hidden and a minimized window', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    const { host, main } = await startProgram(t, bus);
    const item = await watcher.registered();
    await closeWithAltF4(main);
    await waitFor(async () => !(await isShown(PROGRAM, main)), { what: 'window "main" to be hidden' });
    assert.equal(host.child.exitCode, null);
    await gdbusCall(bus, item, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor(() => isShown(PROGRAM, main), { what: 'window "main" to be shown' });

    await x11.minimizeWindow(main);
    await waitFor(async () => !(await isShown(PROGRAM, main)), { what: 'window "main" to be minimized' });
    await gdbusCall(bus, item, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor(() => isShown(PROGRAM, main), { what: 'window "main" to be restored' });
  });

  test('ContextMenu opens the menu at the point and leaves the window alone', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    const { host, main } = await startProgram(t, bus);
    const item = await watcher.registered();
    await closeThroughWindowManager(main);
    await waitFor(async () => !(await isShown(PROGRAM, main)), { what: 'window "main" to be hidden' });
    await gdbusCall(bus, item, ITEM, 'org.kde.StatusNotifierItem.ContextMenu', 1600, 40);
    const windows = { main, tray: null };
    const [menu] = await waitFor(async () => {
      const open = await openMenus(PROGRAM, windows);
      return open.length ? open : null;
    }, { what: 'the menu to open' });
    const g = await x11.windowGeometry(menu);
    assert.deepEqual([g.x, g.y], [1600, 40]);
    assert.equal(await isShown(PROGRAM, main), false);
    await dismissMenus(PROGRAM, windows);
    assert.equal(await isShown(PROGRAM, main), false);
    assert.equal(host.child.exitCode, null);
  });

  test('the page relabels the entry, and the relabelled entry ends the program with 0', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    const home = isolatedHome('j7-tray-dbus-');
    const wrapper = exitRecordingWrapper(hostBinary(PROGRAM), home.root);
    const session = await startSession({ binary: wrapper.path, env: programEnv(home, bus) });
    t.after(async () => { await session.close(); removeHome(home); });
    const item = await watcher.registered();
    // The page sends its own language when it mounts; let that land before ours. The menu of
    // setup_app is revision 2, every later menu counts up.
    await waitFor(async () => (await menuRevision(bus, item)) > 2, { what: "the page's own update_tray_language" });

    const invoke = (args) => session.evaluate(`hostApi.core.invoke('update_tray_language', ${JSON.stringify(args)})`);
    assert.deepEqual(await invoke({ lang: 'en_US' }), { ok: true, value: null });
    assert.deepEqual((await menuEntries(bus, item)).map((e) => e.label), ['Quit']);
    assert.deepEqual(await invoke({ lang: 'uk-UA' }), { ok: true, value: null });
    assert.deepEqual((await menuEntries(bus, item)).map((e) => e.label), ['Вийти']);
    assert.deepEqual(await invoke({ lang: 'en_US' }), { ok: true, value: null });

    // Refused calls leave the menu as it is.
    const missing = await invoke({});
    assert.equal(missing.ok, false);
    assert.match(missing.error, /`lang`/);
    assert.match(missing.error, /`update_tray_language`/);
    const nearMiss = await session.evaluate(`hostApi.core.invoke('Update_tray_language', {lang: 'de'})`);
    assert.equal(nearMiss.ok, false);
    assert.match(nearMiss.error, /Update_tray_language/);
    const entries = await menuEntries(bus, item);
    assert.deepEqual(entries.map((e) => e.label), ['Quit']);

    await gdbusCall(bus, item, '/MenuBar', 'com.canonical.dbusmenu.Event', entries[0].id, 'clicked', '<0>', 0);
    const code = await waitFor(() => wrapper.exitCode() !== null && { code: wrapper.exitCode() }, { timeout: 30000, what: 'the host to exit' });
    assert.equal(code.code, 0);
  });

  test('50 quick alternating language calls leave the entry in the last language', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    const home = isolatedHome('j7-tray-dbus-');
    const session = await startSession({ env: programEnv(home, bus) });
    t.after(async () => { await session.close(); removeHome(home); });
    const item = await watcher.registered();
    await waitFor(async () => (await menuRevision(bus, item)) > 2, { what: "the page's own update_tray_language" });
    // Sent without waiting for each other, as a page's components do.
    const burst = (first, second) => session.evaluate(`Promise.all(Array.from({ length: 50 }, (_, i) =>
      hostApi.core.invoke('update_tray_language', { lang: i % 2 ? '${second}' : '${first}' })))`);
    for (const [first, last, label] of [['zh_CN', 'en_US', 'Quit'], ['en_US', 'zh_CN', '退出'], ['ja', 'de', 'Beenden']]) {
      const answers = await burst(first, last);
      assert.equal(answers.ok, true, answers.error);
      assert.equal(answers.value.length, 50);
      assert.deepEqual((await menuEntries(bus, item)).map((e) => e.label), [label], `${first} then ${last}`);
    }
  });

  test('an undecodable picture: one warning line, the item registers without a picture', async (t) => {
    const { bus, watcher } = await desktopBus(t);
    const { host } = await startProgram(t, bus, { program: 'korveline-j7-faults', env: { J7_FAULT: 'tray-icon' } });
    const item = await watcher.registered();
    assert.match(await property(bus, item, 'IconPixmap'), /@a\(iiay\) \[\]/);
    const entries = await menuEntries(bus, item);
    assert.deepEqual(entries.map((e) => e.label), ['退出']);
    await gdbusCall(bus, item, '/MenuBar', 'com.canonical.dbusmenu.Event', entries[0].id, 'clicked', '<0>', 0);
    assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
    assert.equal(host.stderr().split('\n').filter((line) => line === WARNING_LINE).length, 1, host.stderr());
  });

  test('a watcher that refuses the item leaves the XEmbed icon', async (t) => {
    const { bus } = await desktopBus(t, { refuse: true });
    await startProgram(t, bus);
    await x11.waitForWindow({ className: `^${PROGRAM}-tray$` }, { timeout: 60000 });
  });
});
