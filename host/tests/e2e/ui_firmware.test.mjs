// The real host with --simulate and a loopback firmware server handed over through
// J7_FIRMWARE_SERVER: one whole firmware update of the simulated mouse, from the other-settings
// tab to the success toast, with a screenshot of the dialog in progress.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startFirmwareServer } from '../../../scripts/firmware-server.mjs';
import { waitFor } from './lib/index.mjs';
import { sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, saveScreenshot, texts, waitForElement, waitForHomePage, waitForValue } from './lib/ui.mjs';

const IMAGE_PATH = '/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot';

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
    await clickWhenReady(session, '//*[@role="tab"][normalize-space(.)="其他设置"]', { using: 'xpath' });

    const tips = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-tips"]';
    assert.deepEqual(await waitForValue(() => texts(session, tips), ['检测到最新版本：V3.1.2，请更新'], { what: 'the upgrade offer' }), ['检测到最新版本：V3.1.2，请更新']);
    // The tab's content slides in; a click lands only once it stands still and the button is enabled.
    await waitFor(
      () => session.execute(`const c = document.querySelector('[data-panel="mousesetting"] [data-testid="tab-content"]');
        const b = c && c.querySelector('[data-testid="row-mouseVersion"] [data-testid="row-button"]');
        return !!b && !b.disabled && c.style.transform === '' && c.style.opacity === '' && getComputedStyle(c).visibility === 'visible';`),
      { what: 'the other-settings tab to settle', timeout: 60000 },
    );
    await clickWhenReady(session, '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-button"]', { timeout: 60000 });
    await clickWhenReady(session, '[data-testid="firmware-confirm"]');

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
