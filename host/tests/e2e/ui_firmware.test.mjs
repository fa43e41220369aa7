// The real host with --simulate and a loopback firmware server handed over through
// J7_FIRMWARE_SERVER: an update cancelled while it starts, after which a DPI change still
// reaches the mouse; then one whole firmware update of the simulated mouse, from the
// other-settings tab to the success toast, with a screenshot of the dialog in progress; and an
// address the page cannot use, named on standard error and in the tab.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startFirmwareServer } from '../../../scripts/firmware-server.mjs';
import { waitFor } from './lib/index.mjs';
import { sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, confirmFirmwareUpgrade, saveScreenshot, texts, waitForElement, waitForHomePage, waitForValue, showTab } from './lib/ui.mjs';

const IMAGE_PATH = '/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot';
const ENTER = '\uE007';
const BACKSPACE = '\uE003';
const FIRMWARE_BUTTON = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-button"]';
const SELECTED_DPI_FIELD = '[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]';

/** Opens the device page of the older cable mouse from the home page, on its other-settings tab, with the upgrade offered. */
async function openOtherTab(session) {
  await waitForHomePage(session);
  await sim(session, (s) => {
    s.mouse().state.version = '3.1.1';
  });
  await clickWhenReady(session, '[data-testid="device-card"]');
  await waitForElement(session, '[data-testid="device-page"]');
  await waitFor(async () => (await sim(session, (s) => s.log.sent(0x0e, 'cable').length)) === 1, { what: 'the opening reads' });
  await showTab(session, '其他设置', 'mousesetting');
  await waitFor(() => session.execute(`const b = document.querySelector('${FIRMWARE_BUTTON}'); return !!b && !b.disabled;`), { what: 'the upgrade offer', timeout: 60000 });
}

describe('a firmware update in our window (--simulate)', () => {
  let host;
  let session;
  let server;

  before(async () => {
    server = await startFirmwareServer();
    ({ host, session } = await startSimulatedHost({ env: { J7_FIRMWARE_SERVER: server.origin } }));
  });
  after(async () => {
    await host?.close();
    await server?.close();
  });

  test('the page receives the server address as its setting', async () => {
    assert.equal(await session.execute('return window.__j7Settings && window.__j7Settings.firmwareServer'), server.origin);
    assert.equal(await session.execute('return Object.isFrozen(window.__j7Settings)'), true);
  });

  test('an update cancelled while it starts leaves the settings working: a DPI change reaches the mouse', async () => {
    await openOtherTab(session);
    // The attempt's first await (the look for the update interface) takes a while, so the cancel lands in it.
    await session.execute(`const hid = navigator.hid; const getDevices = hid.getDevices.bind(hid);
      hid.getDevices = () => { hid.getDevices = getDevices; return new Promise((resolve) => setTimeout(() => resolve(getDevices()), 1500)); };`);
    await clickWhenReady(session, FIRMWARE_BUTTON);
    await clickWhenReady(session, '[data-testid="firmware-confirm"]');
    await clickWhenReady(session, '[data-testid="firmware-cancel"]');
    await waitFor(async () => (await session.execute('return !document.querySelector(\'[data-testid="firmware-dialog"]\')')), { what: 'the dialog to close' });
    // Past the slow look: the late find must neither open the update interface nor hold the mouse.
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.deepEqual(await sim(session, (s) => ({ opened: s.product().ota.opened, payloads: s.firmware().commands.length })), { opened: false, payloads: 0 });

    await showTab(session, 'DPI设置', 'mousedpi');
    const field = await waitForElement(session, SELECTED_DPI_FIELD);
    const before = await session.execute(`return document.querySelector('${SELECTED_DPI_FIELD}').value`);
    await session.sendKeys(field, `${BACKSPACE.repeat(before.length)}1700${ENTER}`);
    const level = await session.execute(`return Array.from(document.querySelectorAll('[data-panel="mousedpi"] [data-testid="dpi-level"]')).findIndex((e) => e.hasAttribute('data-selected'))`);
    const dpi = await waitFor(async () => {
      const value = await sim(session, (s, i) => s.mouse('cable').state.settings.dpi[i], level);
      return value === 1700 ? value : null;
    }, { what: 'the DPI change to reach the mouse' });
    assert.equal(dpi, 1700);
    // Back home for the next test; the page's simulated mouse keeps its state over the reload.
    await session.navigate('app://localhost/');
  });

  test('updates the simulated mouse from the other-settings tab', async () => {
    await waitForHomePage(session);
    // An older mouse, and a pause in the middle that holds the dialog in progress for the screenshot.
    await sim(session, (s) => {
      s.mouse().state.version = '3.1.1';
      Object.assign(s.firmware().knobs, { pause: { afterDataPackets: 120, continueAfterMs: 4000 }, doneDelayMs: 400 });
    });
    await clickWhenReady(session, '[data-testid="device-card"]');
    await waitForElement(session, '[data-testid="device-page"]');
    await waitFor(async () => (await sim(session, (s) => s.log.sent(0x0e, 'cable').length)) === 1, { what: 'the opening reads' });
    // The opening may be over while the tab bar still slides in: click until the tab is selected.
    await showTab(session, '其他设置', 'mousesetting');

    const tips = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-tips"]';
    assert.deepEqual(await waitForValue(() => texts(session, tips), ['检测到最新版本：V3.1.2，请更新'], { what: 'the upgrade offer' }), ['检测到最新版本：V3.1.2，请更新']);
    await confirmFirmwareUpgrade(session);

    // In progress: the dialog shows a percentage between 0 and 100 while the mouse has paused.
    await waitFor(async () => (await sim(session, (s) => s.firmware().commands.length)) > 100, { what: 'the update to run', timeout: 60000 });
    const shown = await waitFor(async () => {
      const [text] = await texts(session, '[data-testid="firmware-progress-text"]');
      return text && /^\d+%$/.test(text) && Number.parseInt(text, 10) > 0 ? text : null;
    }, { what: 'a progress figure' });
    assert.ok(Number.parseInt(shown, 10) < 100, `progress ${shown} while paused`);
    const shot = await saveScreenshot(session, 'simulate-firmware-update');
    assert.ok(shot.png);

    const toast = await waitFor(async () => {
      const all = await texts(session, '.chakra-toast');
      return all.find((t) => t.includes('固件升级成功')) ?? null;
    }, { what: 'the success toast', timeout: 90000 });
    assert.match(toast, /固件升级成功！设备将自动重启/);
    const firmware = await sim(session, (s) => ({
      completed: s.firmware().completedUpdates,
      errors: [...s.firmware().protocolErrors, ...s.firmware().seqErrors],
      version: s.mouse().state.version,
    }));
    assert.deepEqual(firmware, { completed: 1, errors: [], version: '3.1.2' });
    assert.ok(server.requests.includes(IMAGE_PATH), 'the image came from the loopback server');
  });
});

describe('a firmware server address the page cannot use (--simulate)', () => {
  let host;
  let session;

  before(async () => {
    ({ host, session } = await startSimulatedHost({ env: { J7_FIRMWARE_SERVER: 'http://firmware.example' } }));
  });
  after(async () => {
    await host?.close();
  });

  test('standard error names the setting and why, and the tab says the address is not usable', async () => {
    assert.match(host.output(), /^settings: J7_FIRMWARE_SERVER "http:\/\/firmware\.example" is refused: it uses plain HTTP to a host that is not loopback; .*; no firmware server is set$/m);
    assert.deepEqual(await session.execute('return window.__j7Settings'), { firmwareServerRefused: true });
    await waitForHomePage(session);
    await clickWhenReady(session, '[data-testid="device-card"]');
    await waitForElement(session, '[data-testid="device-page"]');
    await showTab(session, '其他设置', 'mousesetting');
    const tips = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-tips"]';
    const shown = await waitForValue(() => texts(session, tips), ['固件更新服务器地址不可用，无法在线升级'], { what: 'the tip' });
    assert.deepEqual(shown, ['固件更新服务器地址不可用，无法在线升级']);
  });
});
