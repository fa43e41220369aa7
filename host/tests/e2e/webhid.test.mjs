// navigator.hid in the real host, with the scripted fake HID backend (--fake-hid).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { acceptChooser, cancelChooser } from './lib/chooser.mjs';
import { isolatedHome, startSession, testHostBinary, waitFor } from './lib/index.mjs';

const fakeScript = fileURLToPath(new URL('../webhid/fixtures/j7-fake.json', import.meta.url));
const configFilter = [{ usagePage: 0xff01, usage: 0x10 }];

// Runs `body` (the text of an async function body) from a click on a button, so the page has
// the user activation that requestDevice needs; the result lands in window.__gestureResult.
async function withUserGesture(session, body) {
  await session.execute(
    `window.__gestureResult = undefined;
     let b = document.getElementById('j7-gesture');
     if (!b) {
       b = document.createElement('button');
       b.id = 'j7-gesture';
       b.textContent = 'gesture';
       b.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:40px;z-index:2147483647';
       document.body.appendChild(b);
     }
     b.onclick = () => {
       (async () => { ${body} })().then(
         (value) => { window.__gestureResult = { ok: true, value }; },
         (error) => { window.__gestureResult = { ok: false, error: String(error && error.name) + ': ' + String(error && error.message) }; });
     };`,
  );
  await session.click(await session.findElement('#j7-gesture'));
}

// The web process may still be writing its caches for a moment after the session ended.
async function removeHome(home) {
  for (let attempt = 0; home && attempt < 20; attempt++) {
    try {
      home.cleanup();
      return;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

async function gestureResult(session) {
  return waitFor(() => session.execute('return window.__gestureResult'), { what: 'the gesture result' });
}

describe('WebHID with the fake backend', () => {
  let home;
  let session;

  before(async () => {
    home = isolatedHome('j7-webhid-');
    session = await startSession({ binary: testHostBinary(), args: [`--fake-hid=${fakeScript}`], env: home.env });
    // A quiet local page: the configurator's own home page asks for devices by itself.
    await session.navigate('app://localhost/logo.png');
    await session.waitForLoad();
    // Events seen by the page, recorded from the start.
    await session.execute(
      `window.__hidEvents = [];
       navigator.hid.addEventListener('connect', (e) => __hidEvents.push(['connect', e.device.productName]));
       navigator.hid.ondisconnect = (e) => __hidEvents.push(['disconnect', e.device.productName, e.device.opened]);`,
    );
  });

  after(async () => {
    await session?.close();
    await removeHome(home);
  });

  test('nothing is listed before a grant, and a request needs a user gesture', async () => {
    const listed = await session.evaluate('navigator.hid.getDevices().then((d) => d.length)');
    assert.deepEqual(listed, { ok: true, value: 0 });
    const refused = await session.evaluate(
      `navigator.hid.requestDevice({ filters: ${JSON.stringify(configFilter)} })`);
    assert.equal(refused.ok, false);
    assert.match(refused.error, /user gesture/);
  });

  test('cancelling the chooser grants nothing', async () => {
    await withUserGesture(session, `return (await navigator.hid.requestDevice({ filters: ${JSON.stringify(configFilter)} })).length;`);
    await cancelChooser();
    assert.deepEqual(await gestureResult(session), { ok: true, value: 0 });
    assert.deepEqual(await session.evaluate('navigator.hid.getDevices().then((d) => d.length)'), { ok: true, value: 0 });
  });

  test('the chooser grants the mouse; open, send a report, receive the answer', async () => {
    await withUserGesture(
      session,
      `const list = await navigator.hid.requestDevice({ filters: ${JSON.stringify(configFilter)} });
       window.__j7 = list[0];
       return list.map((d) => ({ name: d.productName, vid: d.vendorId, pid: d.productId,
         pages: d.collections.map((c) => [c.usagePage, c.usage, c.outputReports.map((r) => r.reportId)]) }));`,
    );
    await acceptChooser();
    const chosen = await gestureResult(session);
    assert.deepEqual(chosen, {
      ok: true,
      value: [{ name: 'KORVELINE J7', vid: 0xa8a4, pid: 0x5001, pages: [[0xff01, 0x10, [0xf0]]] }],
    });

    // All interfaces of the granted mouse are listed now, the same object for the same device.
    const granted = await session.evaluate(
      `navigator.hid.getDevices().then((list) => ({
         pages: list.map((d) => d.collections[0].usagePage).sort((a, b) => a - b),
         same: list.includes(window.__j7) }))`);
    assert.deepEqual(granted, { ok: true, value: { pages: [0x01, 0xff01, 0xffab], same: true } });

    const answer = await session.evaluate(
      `(async () => {
         const d = window.__j7;
         await d.open();
         const got = new Promise((resolve) => {
           d.oninputreport = (e) => resolve({ id: e.reportId, same: e.device === d,
             bytes: Array.from(new Uint8Array(e.data.buffer, e.data.byteOffset, e.data.byteLength)) });
         });
         const frame = new Uint8Array(63);
         frame[0] = 0x01;
         await d.sendReport(0xf0, frame);
         return { opened: d.opened, report: await got };
       })()`);
    assert.deepEqual(answer, {
      ok: true, value: { opened: true, report: { id: 0xf0, same: true, bytes: [0x01, 0x4a, 0x37, 0x00, 0x02, 0x10] } },
    });
  });

  test('bad calls are refused with clear errors', async () => {
    const tooLong = await session.evaluate('window.__j7.sendReport(0xf0, new Uint8Array(64))');
    assert.equal(tooLong.ok, false);
    assert.match(tooLong.error, /at most 63 bytes/);
    const wrongId = await session.evaluate('window.__j7.sendReport(0x05, new Uint8Array(4))');
    assert.match(wrongId.error, /no output report with id 5/);
    const badId = await session.evaluate('window.__j7.sendReport(256, new Uint8Array(4))');
    assert.match(badId.error, /0\.\.255/);
    // Messages posted past navigator.hid: the document number guessed, the device unknown.
    const forged = await session.evaluate(
      `Promise.all([1, 2, 3, 4, 5, 6, 7, 8].map((document) =>
         window.__hostChannel('j7hid')({ op: 'open', deviceId: 987654, document })
           .then(() => 'opened', (e) => String(e && e.message || e))))`);
    assert.equal(forged.ok, true);
    assert.ok(!forged.value.includes('opened'));
    assert.ok(forged.value.some((e) => /not connected/.test(e)), forged.value.join('\n'));
    assert.ok(forged.value.some((e) => /replaced/.test(e)));
    const malformed = await session.evaluate(`window.__hostChannel('j7hid')({ op: 42 })`);
    assert.match(malformed.error, /TypeError: A HID message needs an 'op' text/);
  });

  test('the event constructors check their init as the WebHID IDL does', async () => {
    const outcomes = await session.evaluate(`(() => {
      const d = window.__j7;
      const data = new DataView(new ArrayBuffer(2));
      const cases = {
        connectWithDevice: () => new HIDConnectionEvent('connect', { device: d }).device === d,
        connectPlainObject: () => new HIDConnectionEvent('connect', { device: {} }),
        connectNoDevice: () => new HIDConnectionEvent('connect', {}),
        connectNoInit: () => new HIDConnectionEvent('connect'),
        connectNotAnObject: () => new HIDConnectionEvent('connect', 5),
        reportFull: () => { const e = new HIDInputReportEvent('inputreport', { device: d, reportId: 0x1F0, data });
          return [e.device === d, e.reportId, e.data === data]; },
        reportNoReportId: () => new HIDInputReportEvent('inputreport', { device: d, data }),
        reportNoData: () => new HIDInputReportEvent('inputreport', { device: d, reportId: 1 }),
        reportNoDevice: () => new HIDInputReportEvent('inputreport', { reportId: 1, data }),
        reportFakeDevice: () => new HIDInputReportEvent('inputreport', { device: { productName: 'x' }, reportId: 1, data }),
        reportBytesNotDataView: () => new HIDInputReportEvent('inputreport', { device: d, reportId: 1, data: new Uint8Array(2) }),
        reportNoInit: () => new HIDInputReportEvent('inputreport'),
      };
      return Object.fromEntries(Object.entries(cases).map(([name, make]) => {
        try { return [name, { value: make() }]; } catch (e) { return [name, { thrown: e.constructor.name }]; }
      }));
    })()`);
    assert.equal(outcomes.ok, true, outcomes.error);
    const typeError = { thrown: 'TypeError' };
    assert.deepEqual(outcomes.value, {
      connectWithDevice: { value: true },
      connectPlainObject: typeError,
      connectNoDevice: typeError,
      connectNoInit: typeError,
      connectNotAnObject: typeError,
      reportFull: { value: [true, 0xf0, true] },  // an octet: 0x1F0 modulo 256
      reportNoReportId: typeError,
      reportNoData: typeError,
      reportNoDevice: typeError,
      reportFakeDevice: typeError,
      reportBytesNotDataView: typeError,
      reportNoInit: typeError,
    });
  });

  test('unplug and replug arrive as disconnect and connect; the replugged mouse is a new object', async () => {
    await session.evaluate(`window.__j7FakeHid.script({ action: 'unplug', path: 'fake:j7-config' })`);
    await waitFor(() => session.execute('return __hidEvents.length >= 1'), { what: 'disconnect' });
    assert.deepEqual(await session.execute('return __hidEvents'), [['disconnect', 'KORVELINE J7', false]]);

    await session.evaluate(`window.__j7FakeHid.script({ action: 'plug', path: 'fake:j7-config' })`);
    await waitFor(() => session.execute('return __hidEvents.length >= 2'), { what: 'connect' });
    assert.deepEqual((await session.execute('return __hidEvents'))[1], ['connect', 'KORVELINE J7']);
    const replugged = await session.evaluate(
      `navigator.hid.getDevices().then((list) => {
         const d = list.find((x) => x.collections[0].usagePage === 0xff01);
         return { isNew: d !== window.__j7, opened: d.opened };
       })`);
    assert.deepEqual(replugged, { ok: true, value: { isNew: true, opened: false } });
  });

  test('a device that cannot be opened says which one and how to install the rule', async () => {
    await withUserGesture(session, `const l = await navigator.hid.requestDevice({ filters: [{ vendorId: 0x3837 }] });
      await l[0].open();`);
    await acceptChooser();
    const result = await gestureResult(session);
    assert.equal(result.ok, false);
    assert.match(result.error, /NotAllowedError: Cannot open LOCKED J7 \(3837:0001\).*permission denied.*69-korveline-j7\.rules/);
    assert.match(session.driver.log, /webhid: Cannot open LOCKED J7/);
  });
});

describe('the shipped program', () => {
  let home;
  let session;

  before(async () => {
    home = isolatedHome('j7-webhid-shipped-');
    session = await startSession({ args: [`--fake-hid=${fakeScript}`], env: home.env });
  });

  after(async () => {
    await session?.close();
    await removeHome(home);
  });

  test('refuses the fake devices and their script controls', async () => {
    assert.match(session.driver.log, /--fake-hid is an option of the test build only; ignored/);
    assert.doesNotMatch(session.driver.log, /scripted fake HID devices/);
    assert.equal(await session.execute('return typeof window.__j7FakeHid'), 'undefined');
    const script = await session.evaluate(`window.__hostChannel('j7hid')({ op: 'hello' })
      .then((h) => window.__hostChannel('j7hid')({ op: 'script', document: h.document, command: { action: 'unplug', path: 'fake:j7-config' } }))`);
    assert.equal(script.ok, false);
    assert.match(script.error, /test backend only/);
  });
});

describe('--simulate', () => {
  let home;
  let session;

  before(async () => {
    home = isolatedHome('j7-webhid-sim-');
    session = await startSession({ args: ['--simulate'], env: home.env });
  });

  after(async () => {
    await session?.close();
    await removeHome(home);
  });

  test('the simulated mouse takes the place of the HID layer', async () => {
    assert.equal(await session.execute('return typeof window.__j7sim'), 'object');
    const names = await session.evaluate('navigator.hid.getDevices().then((d) => d.map((x) => x.productName))');
    assert.equal(names.ok, true);
    assert.ok(names.value.includes('KORVELINE J7'), JSON.stringify(names));
    // The native channel is not in use: it refuses everything in this mode.
    const channel = await session.evaluate(`window.__hostChannel('j7hid')({ op: 'hello' })`);
    assert.equal(channel.ok, false);
    assert.match(channel.error, /simulated/);
    assert.match(session.driver.log, /webhid: simulated KORVELINE J7/);
  });
});
