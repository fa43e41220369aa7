// The README's try-out of a firmware update, as a user can follow it with the shipped program:
// --simulate=cable,dongle plugs both simulated products in, and --simulate-firmware=3.1.1 makes
// them report a version older than the loopback server's images, so the update is offered.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startFirmwareServer } from '../../../scripts/firmware-server.mjs';
import { waitFor } from './lib/index.mjs';
import { sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, texts, waitForElement, waitForHomePage, waitForValue } from './lib/ui.mjs';

const CARD_NAMES = '[data-testid="device-card"] [data-testid="device-name"]';
const cardNamed = (name) =>
  `//*[@data-testid="device-card"][.//*[@data-testid="device-name"][normalize-space(.)=${JSON.stringify(name)}]]`;

describe('the start options of the simulated mouse', () => {
  let host;
  let session;
  let server;

  before(async () => {
    server = await startFirmwareServer();
    // The shipped program, with the README's options.
    ({ host, session } = await startSimulatedHost({
      args: ['--simulate=cable,dongle', '--simulate-firmware=3.1.1'],
      env: { J7_FIRMWARE_SERVER: server.origin },
    }));
  });
  after(async () => {
    await host?.close();
    await server?.close();
  });

  test('both products are plugged in and listed, and report the version asked for', async () => {
    await waitForHomePage(session);
    const names = await waitForValue(async () => (await texts(session, CARD_NAMES)).sort(), ['KORVELINE J7', 'USB DONGLE'], { what: 'two cards' });
    assert.deepEqual(names, ['KORVELINE J7', 'USB DONGLE']);
    assert.deepEqual(await sim(session, (s) => [s.mouse('cable').state.version, s.mouse('dongle').state.version]), ['3.1.1', '3.1.1']);
  });

  test('the receiver\'s device page offers the update without a word typed into the page', async () => {
    await waitForHomePage(session);
    await clickWhenReady(session, cardNamed('USB DONGLE'), { using: 'xpath' });
    await waitForElement(session, '[data-testid="device-page"]');
    await waitFor(async () => (await sim(session, (s) => s.log.sent(0x0e, 'dongle').length)) === 1, { what: 'the opening reads' });
    await clickWhenReady(session, '//*[@role="tab"][normalize-space(.)="其他设置"]', { using: 'xpath' });
    const tips = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-tips"]';
    assert.deepEqual(
      await waitForValue(() => texts(session, tips), ['检测到最新版本：V3.1.2，请更新'], { what: 'the upgrade offer' }),
      ['检测到最新版本：V3.1.2，请更新'],
    );
  });
});
