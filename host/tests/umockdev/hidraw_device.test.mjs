// The shipped program (no --fake-hid, no --simulate) against an emulated USB J7 on hidraw:
// hidapi's enumeration over udev and sysfs, open() of /dev/hidrawN, reads and writes of whole
// reports and the udev hot-plug monitor all run for real, under umockdev's preload. Behind the
// nodes answers the project's one simulated mouse (emulated_j7.mjs).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitFor, x11 } from '../e2e/lib/index.mjs';
import { clickWhenReady, removeHome, startUiHost, texts, waitForElement, waitForHomePage, waitForValue } from '../e2e/lib/ui.mjs';
import { isolatedHome } from '../e2e/lib/env.mjs';
import { startEmulatedJ7 } from './emulated_j7.mjs';

// The simulator runs in a context of its own: its arrays compare by value only as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));
const ENTER = '\uE007';
const BACKSPACE = '\uE003';
const tabNamed = (label) => `//*[@role="tab"][normalize-space(.)=${JSON.stringify(label)}]`;
const SELECTED_DPI_FIELD = '[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]';

// The chooser is the shell's GTK dialog, first row selected: press its OK button (Alt+O).
async function acceptChooser() {
  const id = await x11.waitForWindow({ name: 'Select a HID device' });
  await x11.activateWindow(id).catch(() => {});
  await x11.sendKey(id, 'alt+o');
}

/** Shows a tab of the device page and waits until its content has come in. */
async function showTab(session, label, panel) {
  await waitFor(async () => {
    await clickWhenReady(session, tabNamed(label), { using: 'xpath' });
    return session.execute(`return document.querySelector('[data-panel="${panel}"]').offsetParent !== null`);
  }, { interval: 500, what: `the ${label} tab to be selected` });
  await waitFor(
    () => session.execute(`const p = document.querySelector('[data-panel="${panel}"]');
      return !!p && p.offsetParent !== null && Array.from(p.querySelectorAll('[data-testid="tab-content"], [data-testid$="-card"]'))
        .every((e) => getComputedStyle(e).visibility === 'visible' && getComputedStyle(e).opacity === '1' && e.style.transform === '')`),
    { what: `the ${label} tab's content` },
  );
}

describe('the shipped program with an emulated USB J7 on hidraw', () => {
  let emu;
  let home;
  let host;

  /** What the program wrote to a mouse's configuration node since `from`, per report. */
  const configWrites = (mouse, from = 0) => emu.outputs.slice(from).filter((o) => o.mouse === mouse && o.iface === 'config').map((o) => o.data);

  before(async () => {
    emu = await startEmulatedJ7();
    await emu.plug('cable');
    home = isolatedHome('j7-hidraw-');
  });
  after(async () => {
    await host?.close();
    await emu?.close();
    await removeHome(home);
  });

  test('the chooser lists the emulated mouse and grants it', async () => {
    host = await startUiHost({ home, env: emu.env });
    const { session } = host;
    await waitForHomePage(session);
    assert.deepEqual(await session.evaluate('navigator.hid.getDevices().then((d) => d.length)'), { ok: true, value: 0 });
    await clickWhenReady(session, '[data-testid="add-device"]');
    await acceptChooser();
    await waitForElement(session, '[data-testid="device-card"]');
    assert.deepEqual(await texts(session, '[data-testid="device-name"]'), ['KORVELINE J7']);
    await host.close();
    host = undefined;
  });

  test('after a restart, getDevices returns both interfaces from the grant file', async () => {
    host = await startUiHost({ home, env: emu.env });
    const listed = await host.session.evaluate(
      `navigator.hid.getDevices().then((list) => list.map((d) => ({ name: d.productName, vid: d.vendorId, pid: d.productId,
         pages: d.collections.map((c) => [c.usagePage, c.usage, c.inputReports.map((r) => r.reportId), c.outputReports.map((r) => r.reportId)]) }))
         .sort((a, b) => a.pages[0][0] - b.pages[0][0]))`);
    assert.deepEqual(listed, {
      ok: true,
      value: [
        { name: 'KORVELINE J7', vid: 0xa8a4, pid: 0x4001, pages: [[0xff01, 0x10, [0xf0], [0xf0]]] },
        { name: 'KORVELINE J7', vid: 0xa8a4, pid: 0x4001, pages: [[0xffab, 0x01, [0xab], [0xab]]] },
      ],
    });
  });

  test('the device page opens the mouse over hidraw and reads it', async () => {
    const { session } = host;
    await waitForHomePage(session);
    const from = emu.outputs.length;
    emu.sim.log.clear();
    await clickWhenReady(session, '//*[@data-testid="device-card"]', { using: 'xpath' });
    await waitForElement(session, '[data-testid="device-page"]');
    await waitFor(() => emu.sim.log.sent(0x0e, 'cable').length === 1, { what: 'the settings read' });
    // Every report on the node is one whole 64-byte frame behind report id 0xF0, and the mouse
    // took exactly those bytes.
    const written = configWrites('cable', from);
    assert.ok(written.length >= 5, `${written.length} reports`);
    for (const frame of written) {
      assert.equal(frame.length, 64);
      assert.equal(frame[0], 0xf0);
    }
    const taken = emu.sim.log.entries.filter((e) => e.product === 'cable' && e.iface === 'config' && e.dir === 'out').map((e) => [e.reportId, ...e.data]);
    assert.deepEqual(plain(taken), written);
  });

  test('a DPI change reaches the mouse byte for byte', async () => {
    const { session } = host;
    await showTab(session, 'DPI设置', 'mousedpi');
    const field = await waitForElement(session, SELECTED_DPI_FIELD);
    assert.equal(await session.execute(`return document.querySelector('${SELECTED_DPI_FIELD}').value`), '1600');
    const from = emu.outputs.length;
    await session.sendKeys(field, `${BACKSPACE.repeat(4)}5000${ENTER}`);
    const frame = await waitFor(() => configWrites('cable', from).find((f) => f[1] === 0x0f), { what: 'the settings write' });
    const dpi = Array.from({ length: 6 }, (_, n) => frame[13 + 2 * n] | (frame[14 + 2 * n] << 8));
    assert.deepEqual(dpi, [800, 2400, 3200, 5000, 6400, 12000]);
    const [taken] = emu.sim.log.sent(0x0f, 'cable').map((e) => [0xf0, ...e.data]);
    assert.deepEqual(plain(taken), frame);
    assert.deepEqual(plain(emu.sim.mouse('cable').state.settings.dpi), [800, 2400, 3200, 5000, 6400, 12000]);
    assert.deepEqual(await waitForValue(() => texts(session, '.chakra-alert'), ['已设置'], { what: 'the success toast' }), ['已设置']);
  });
});
