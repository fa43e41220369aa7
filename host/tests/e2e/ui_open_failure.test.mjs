// The real host with a granted mouse that the system does not let it open (the scripted fake HID
// backend, --fake-hid, "openError": "access-denied", as on a machine without the udev rule): the
// device page says why in the UI's language, with the host's words and the rule's commands, and
// every way back leads to a home page that still works.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { isolatedHome, testHostBinary, waitFor, x11 } from './lib/index.mjs';
import { mainWindow, pageOrigin } from './lib/simulate.mjs';
import { clickWhenReady, removeHome, saveCheckedScreenshot, startUiHost, texts, waitForHomePage, waitForValue } from './lib/ui.mjs';

const mouse = { vendorId: 0xa8a4, productId: 0x4001, productName: 'KORVELINE J7' };

/** The mouse's configuration interface, which every open refuses with "permission denied". */
const fakeScript = {
  devices: [
    {
      path: 'fake:j7-config', physicalId: 'fake:j7-cable', ...mouse, interfaceNumber: 1, openError: 'access-denied',
      reportDescriptor: '06 01 FF 09 10 A1 01 85 F0 15 00 26 FF 00 75 08 95 3F 09 01 81 02 09 01 91 02 C0',
    },
  ],
};

const CARD = `//*[@data-testid="device-card"][.//*[@data-testid="device-name"][normalize-space(.)="KORVELINE J7"]]`;
const NOTICE = '[data-testid="open-failure"]';
const text = async (session, selector) => (await texts(session, selector))[0] ?? '';

async function openDevicePage(session) {
  await waitForHomePage(session);
  await clickWhenReady(session, CARD, { using: 'xpath' });
  await waitFor(() => session.execute(`return !!document.querySelector('${NOTICE}')`), { what: 'the notice that the mouse cannot be opened' });
}

/** The header has slid in (a screenshot taken before shows it half way). */
const headerSettled = (session) => waitFor(() => session.execute(`const h = document.querySelector('[data-testid="device-header"]');
  return !!h && getComputedStyle(h).visibility === 'visible' && h.style.transform === ''`), { what: 'the header to slide in' });

/** Back on a home page that works: the card is listed and opens the device page again. */
async function backHome(session) {
  // The window opened the home page as /index.html.
  await waitFor(async () => ['/', '/index.html'].includes(new URL(await session.url()).pathname), { what: 'the home page URL' });
  await waitForHomePage(session);
  assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-name"]'), ['KORVELINE J7'], { what: 'the card' }), ['KORVELINE J7']);
}

describe('a granted mouse that cannot be opened (access denied)', () => {
  let home;
  let host;
  let session;

  before(async () => {
    home = isolatedHome('j7-openfail-');
    const script = join(home.root, 'fake-hid.json');
    writeFileSync(script, JSON.stringify(fakeScript));
    // The grant the chooser would have stored, so the home page lists the mouse at once.
    const data = join(home.env.XDG_DATA_HOME, 'com.administrator.KORVELINEJ7QXT');
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, 'hid-grants.json'), JSON.stringify({ version: 1, devices: [mouse] }));
    host = await startUiHost({ binary: testHostBinary(), args: [`--fake-hid=${script}`], home });
    session = host.session;
  });

  after(async () => {
    await host?.close();
    if (home) await removeHome(home);
  });

  test('the device page says the udev rule is missing, with the host\'s words, and its button goes home', async () => {
    await openDevicePage(session);
    assert.equal(await session.execute(`return document.querySelector('${NOTICE}').getAttribute('data-kind')`), 'noAccess');
    assert.equal(await text(session, '[data-testid="open-failure-title"]'), '无法打开鼠标');
    assert.equal(await text(session, '[data-testid="open-failure-device"]'), 'KORVELINE J7');
    const reason = await text(session, '[data-testid="open-failure-reason"]');
    assert.match(reason, /udev 规则/);
    assert.match(reason, /Mouse access on Linux/);
    const details = await text(session, '[data-testid="open-failure-details"]');
    assert.match(details, /Cannot open KORVELINE J7 .*permission denied/);
    assert.ok(details.includes('sudo install -m 644 packaging/udev/69-korveline-j7.rules /etc/udev/rules.d/'), details);
    assert.ok(details.includes('sudo udevadm control --reload-rules && sudo udevadm trigger'), details);
    // The header with its back arrow stays (once it has slid in).
    assert.equal(await waitForValue(() => text(session, '[data-testid="device-header"]'), '我的设备', { what: 'the header' }), '我的设备');
    assert.match(host.output(), /webhid: Cannot open KORVELINE J7/);
    await headerSettled(session);
    await saveCheckedScreenshot(session, 'open-failure-host-zh');

    await clickWhenReady(session, '[data-testid="open-failure-back"]');
    await backHome(session);
  });

  test('the header\'s back arrow goes home', async () => {
    await openDevicePage(session);
    await clickWhenReady(session, '[data-testid="back"]');
    await backHome(session);
  });

  test('Alt+Left and the mouse\'s back button go home', async () => {
    const window = await mainWindow();
    await openDevicePage(session);
    await x11.sendKey(window, 'alt+Left');
    await backHome(session);

    await openDevicePage(session);
    const origin = await pageOrigin(session, window);
    await x11.clickAt(origin.x + 700, origin.y + 500, 8);
    await backHome(session);
  });

  test('in English, the same notice', async () => {
    await waitForHomePage(session);
    await session.execute('localStorage.setItem("language", "en_US"); location.reload();');
    await openDevicePage(session);
    assert.equal(await text(session, '[data-testid="open-failure-title"]'), 'The mouse cannot be opened');
    assert.match(await text(session, '[data-testid="open-failure-reason"]'), /udev rule must be installed first.*"Mouse access on Linux"/);
    assert.equal(await text(session, '[data-testid="open-failure-back"]'), 'Back to the home page');
    await headerSettled(session);
    await saveCheckedScreenshot(session, 'open-failure-host-en');
    await clickWhenReady(session, '[data-testid="open-failure-back"]');
    await backHome(session);
  });
});
