// The real host with --simulate: the UI's simulated J7 stands in for WebHID, the home page lists
// the simulated mice, and the device page opens and connects to each of them. A screenshot of
// every page is kept in artifacts/e2e/ for a look by eye.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitFor } from './lib/index.mjs';
import { sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, saveCheckedScreenshot, texts, waitForElement, waitForHomePage, waitForValue } from './lib/ui.mjs';

const CARD_NAMES = '[data-testid="device-card"] [data-testid="device-name"]';
const cardNamed = (name) =>
  `//*[@data-testid="device-card"][.//*[@data-testid="device-name"][normalize-space(.)=${JSON.stringify(name)}]]`;

// The reads that opening a mouse sends; the settings read (0x0E) is the last of them.
const OPENING_READS = [0x04, 0x52, 0x30, 0x08, 0x0e];

const sentCount = (session, product, code) =>
  sim(session, (s, [p, c]) => s.log.sent(c, p).length, [product, code]);

describe('the UI with the simulated mouse (--simulate)', () => {
  let host;
  let session;

  before(async () => {
    ({ host, session } = await startSimulatedHost());
  });
  after(async () => {
    await host?.close();
  });

  test('the simulated mouse stands in for WebHID', async () => {
    assert.match(host.output(), /^webhid: simulated KORVELINE J7 in place of WebHID \(--simulate\)$/m);
    assert.equal(await session.execute('return typeof window.__j7sim === "object" && navigator.hid === window.__j7sim.hid'), true);
  });

  test('the home page lists the simulated mice', async () => {
    await waitForHomePage(session);
    // At start the cable mouse is plugged in and granted, the receiver is neither.
    assert.deepEqual(await waitForValue(() => texts(session, CARD_NAMES), ['KORVELINE J7'], { what: 'one card' }), ['KORVELINE J7']);
    // "Loading" while the refresh after the first one runs.
    assert.deepEqual(
      await waitForValue(() => texts(session, '[data-testid="device-count"]'), ['当前发现 1 个设备'], { what: 'the device count' }),
      ['当前发现 1 个设备'],
    );

    // The receiver arrives, already granted: the plug event refreshes the list.
    await sim(session, (s) => {
      s.grant('dongle');
      s.connect('dongle');
    });
    const names = await waitForValue(async () => (await texts(session, CARD_NAMES)).sort(), ['KORVELINE J7', 'USB DONGLE'], { what: 'two cards' });
    assert.deepEqual(names, ['KORVELINE J7', 'USB DONGLE']);
    assert.deepEqual(
      await waitForValue(() => texts(session, '[data-testid="device-count"]'), ['当前发现 2 个设备']),
      ['当前发现 2 个设备'],
    );
    // Inside the host the page does not tell the user to use another browser.
    assert.deepEqual(await texts(session, '[data-testid="browser-tip"]'), []);
    assert.equal(await session.execute('return Array.from(document.querySelectorAll(\'[data-testid="device-card"] img\')).every((i) => i.complete && i.naturalWidth > 0)'), true);
    await saveCheckedScreenshot(session, 'simulate-home');
  });

  const devices = [
    { product: 'cable', other: 'dongle', card: 'KORVELINE J7', query: 'KORVELINE%20J7', mode: 'wired', icon: '/svgs/mode_usb.svg', label: '有线连接' },
    { product: 'dongle', other: 'cable', card: 'USB DONGLE', query: 'USB%20DONGLE', mode: '2.4g', icon: '/svgs/mode_dongle.svg', label: '2.4G连接' },
  ];

  for (const device of devices) {
    test(`the device page opens and connects to the ${device.card} card's mouse`, async () => {
      await waitForHomePage(session);
      await sim(session, (s) => {
        s.grant('dongle');
        s.connect('dongle');
        s.log.clear();
      });
      await clickWhenReady(session, cardNamed(device.card), { using: 'xpath' });
      await waitFor(async () => (await session.url()).endsWith(`/detail?productName=${device.query}`), { what: 'the device page URL' });

      // The frame is shown only once the mouse is open; the opening reads went to this mouse alone.
      await waitForElement(session, '[data-testid="device-page"]');
      await waitFor(async () => (await sentCount(session, device.product, 0x0e)) === 1, { what: 'the opening reads' });
      for (const code of OPENING_READS) assert.equal(await sentCount(session, device.product, code), 1, `command 0x${code.toString(16)}`);
      assert.equal(await sim(session, (s, p) => s.log.sent(undefined, p).length, device.other), 0);

      // Header, sidebar and tabs as the frame shows them (texts appear once their entrance ran).
      assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-header"]'), ['我的设备'], { what: 'the header' }), ['我的设备']);
      assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="sidebar-title"]'), ['J7'], { what: 'the sidebar title' }), ['J7']);
      assert.deepEqual(
        await waitForValue(() => texts(session, '[role="tab"]'), ['按键设置', 'DPI设置', '性能设置', '其他设置'], { what: 'the tabs' }),
        ['按键设置', 'DPI设置', '性能设置', '其他设置'],
      );
      const badge = await waitForValue(
        () => session.execute(`const b = document.querySelector('[data-testid="mode-badge"]');
          return b && { mode: b.getAttribute('data-mode'), icon: b.querySelector('img').getAttribute('src'), text: b.innerText.trim() };`),
        { mode: device.mode, icon: device.icon, text: device.label },
        { what: 'the connection mode badge' },
      );
      assert.deepEqual(badge, { mode: device.mode, icon: device.icon, text: device.label });
      // The status query offered to a host page answers from the open mouse.
      const status = await session.evaluate('window.getBatteryAndWired()');
      assert.equal(status.ok, true, status.error);
      assert.equal(status.value.wired, device.mode === 'wired' ? 1 : 0);
      await waitFor(
        () => session.execute('return Array.from(document.images).every((i) => i.complete && i.naturalWidth > 0)'),
        { what: 'the pictures of the device page' },
      );
      // The entrances end by clearing their inline transforms.
      await waitFor(
        () => session.execute(`return Array.from(document.querySelectorAll('[data-testid="device-header"], [data-testid="device-sidebar"], [role="tablist"]'))
          .every((e) => e.style.transform === '' && getComputedStyle(e).visibility === 'visible')`),
        { what: 'the entrance animations to end' },
      );
      await saveCheckedScreenshot(session, `simulate-detail-${device.product}`);

      // Back home, where both mice are listed again.
      await clickWhenReady(session, '[data-testid="back"]');
      await waitForHomePage(session);
      assert.deepEqual(
        await waitForValue(async () => (await texts(session, CARD_NAMES)).sort(), ['KORVELINE J7', 'USB DONGLE'], { what: 'the cards' }),
        ['KORVELINE J7', 'USB DONGLE'],
      );
    });
  }
});
