// One running instance: a second start hands over and ends; local storage outlives a restart.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { hostBinary, isolatedHome, startHost, startSession, waitFor, waitForExit, x11 } from './lib/index.mjs';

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
