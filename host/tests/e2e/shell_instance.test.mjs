// One running instance: a second start hands over and ends; local storage outlives a restart.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { hostBinary, isolatedHome, startHost, startSession, stopHost, waitFor, waitForExit, x11 } from './lib/index.mjs';
import { privateBus, removeHome } from './tray_desktop.mjs';

async function mainWindowOf(pid) {
  return waitFor(async () => {
    for (const id of await x11.findWindows({ pid, name: '^KORVELINE J7$' })) {
      if ((await x11.windowGeometry(id)).width >= 1000) return id;
    }
    return null;
  }, { what: 'window "main"' });
}

describe('single instance', () => {
  test('a second start exits with 0 and shows the first window', async (t) => {
    const home = isolatedHome('j7-instance-');
    const first = await startSession({ env: home.env });
    t.after(async () => { await first.close(); home.cleanup(); });
    const firstPid = first.hostPid();
    const window = await mainWindowOf(firstPid);

    // Hide the window behind GTK's back; only the hand-over can bring it back.
    await x11.unmapWindow(window);
    assert.equal(await x11.isViewable(window), false);

    const second = startHost({ binary: hostBinary(), env: home.env });
    const { code } = await waitForExit(second);
    assert.equal(code, 0, second.stderr());
    await waitFor(() => x11.isViewable(window), { what: 'the first window to be shown again' });
    // The second start opened no window of its own.
    assert.deepEqual(await x11.findWindows({ pid: second.pid }), []);
    assert.equal(first.hostPid(), firstPid);
  });
});

describe('what a start says it runs', () => {
  test('a second start with --simulate hands over without claiming the simulated mouse', async (t) => {
    const home = isolatedHome('j7-instance-simulate-');
    const first = await startSession({ args: ['--simulate'], env: home.env });
    t.after(async () => { await first.close(); home.cleanup(); });
    const said = () => first.driver.log.match(/^webhid: simulated KORVELINE J7 in place of WebHID \(--simulate\)$/gm) ?? [];
    await waitFor(() => said().length > 0, { what: 'the instance to name the simulated mouse' });

    const second = startHost({ binary: hostBinary(), args: ['--simulate'], env: home.env });
    const { code } = await waitForExit(second);
    assert.equal(code, 0, second.stderr());
    assert.doesNotMatch(second.stderr(), /simulated KORVELINE J7/);
    // The instance said it once.
    assert.equal(said().length, 1);
  });
});

describe('many starts at once', () => {
  test('20 simultaneous starts give one window and one tray icon; the others exit with 0', async (t) => {
    const home = isolatedHome('j7-instances-');
    const bus = await privateBus();  // no StatusNotifierWatcher: the tray is trayer's XEmbed icon
    const env = { ...home.env, ...bus.env, NO_AT_BRIDGE: '1' };
    const hosts = Array.from({ length: 20 }, () => startHost({ binary: hostBinary(), env }));
    t.after(async () => {
      await Promise.all(hosts.map((h) => stopHost(h)));
      await bus.stop();
      removeHome(home);
    });

    // Everyone but one hands over and ends.
    const ended = await waitFor(() => {
      const done = hosts.filter((h) => h.child.exitCode !== null || h.child.signalCode !== null);
      return done.length >= 19 && done;
    }, { timeout: 60000, what: '19 of the starts to end' });
    assert.equal(ended.length, 19);
    for (const h of ended) assert.equal(h.child.exitCode, 0, h.stderr());
    const running = hosts.filter((h) => !ended.includes(h));
    assert.equal(running.length, 1);

    const mainWindow = await mainWindowOf(running[0].pid);
    const trayIcon = await x11.waitForWindow({ className: '^korveline-j7-tray$', onlyVisible: true }, { timeout: 60000 });
    // Every other start has ended (above), so no late window can come from one of them: count now.
    const windows = [];
    for (const id of await x11.findWindows({ name: '^KORVELINE J7$', onlyVisible: true })) {
      if ((await x11.windowGeometry(id)).width >= 1000) windows.push(id);
    }
    assert.deepEqual(windows, [mainWindow]);
    assert.deepEqual(await x11.findWindows({ className: '^korveline-j7-tray$' }), [trayIcon]);
    assert.equal(running[0].child.exitCode, null);
  });
});

describe('local storage', () => {
  test('survives a restart of the program', async (t) => {
    const home = isolatedHome('j7-storage-');
    let second;
    t.after(async () => { await second?.close(); home.cleanup(); });
    const first = await startSession({ env: home.env });
    await first.execute('localStorage.setItem("j7-e2e-check", "kept")');
    await first.close();

    second = await startSession({ env: home.env });
    assert.equal(await second.execute('return localStorage.getItem("j7-e2e-check")'), 'kept');
  });
});
