// The key-setting tab inside the real host with --simulate: a function dragged from the key
// panel onto a button with the X pointer (through GTK's drag machinery, as a user does it)
// reaches the simulated mouse and the stored profile. Screenshots of the tab in Chinese and in
// English go to artifacts/e2e/.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { waitFor, x11 } from './lib/index.mjs';
import { DETAIL_PAGE, pageOrigin, sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, saveScreenshot, texts, waitForElement, waitForValue } from './lib/ui.mjs';

const run = promisify(execFile);
const xdotool = (...args) => run('xdotool', args.map(String));

const KEY_WRITE = 0x09;
const keyWrites = (session) => sim(session, (s, code) => s.log.sent(code, 'cable').map((e) => e.data), KEY_WRITE);
const keyBox = (n) => `[data-testid="key-box"][data-position="${n}"]`;
const entry = (kind, name) => `[data-testid="key-list-${kind}"] [data-testid="key-entry"][data-name="${name}"]`;

/** The centre of an element in screen pixels. */
async function screenPoint(session, origin, selector) {
  const rect = await session.execute(
    `const e = document.querySelector(arguments[0]); e.scrollIntoView({ block: 'nearest' });
     const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`,
    selector,
  );
  return { x: Math.round(origin.x + rect.x), y: Math.round(origin.y + rect.y) };
}

/** Presses on one point, moves in small steps and releases on the other, with the real pointer. */
async function pointerDrag(from, to) {
  await xdotool('mousemove', '--sync', from.x, from.y);
  await xdotool('mousedown', 1);
  const steps = 20;
  for (let i = 1; i <= steps; i++) {
    await xdotool('mousemove', '--sync', Math.round(from.x + ((to.x - from.x) * i) / steps), Math.round(from.y + ((to.y - from.y) * i) / steps));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await new Promise((resolve) => setTimeout(resolve, 100));
  await xdotool('mouseup', 1);
}

/** Opens the device page of the cable mouse and waits for its key tab to settle. */
async function openKeyTab(session) {
  await session.navigate(DETAIL_PAGE);
  await waitForElement(session, '[data-testid="device-page"]');
  await waitFor(async () => (await texts(session, '[data-testid="key-box"]')).length === 6, { what: 'the key boxes' });
  await waitFor(
    // Hidden until its entrance begins (a frame after the boxes are drawn), then opaque at its end.
    () => session.execute(`const e = document.querySelector('[data-panel="mousekey"] > div');
      return !!e && getComputedStyle(e).visibility === 'visible' && getComputedStyle(e).opacity === '1';`),
    { what: 'the key tab entrance' },
  );
}

describe('the key-setting tab in the host (--simulate)', () => {
  let host;
  let session;
  let window;

  before(async () => {
    ({ host, session, window } = await startSimulatedHost({ window: true }));
  });
  after(async () => {
    await host?.close();
  });

  test('a function dragged from the panel onto a button reaches the mouse and the profile', async () => {
    await openKeyTab(session);
    assert.deepEqual(await texts(session, '[data-testid="key-box"]'), ['左键', '右键', '中键', '后退', '前进', 'DPI']);
    await saveScreenshot(session, 'simulate-keys-zh');

    // A click with the X pointer selects a button: this also checks the screen mapping.
    const origin = await pageOrigin(session, window);
    const box2 = await screenPoint(session, origin, keyBox(2));
    await x11.clickAt(box2.x, box2.y);
    await waitForElement(session, '[data-testid="key-panel"]');
    assert.equal(await session.execute(`return document.querySelector(arguments[0]).getAttribute('data-selected')`, keyBox(2)), 'true');
    await sim(session, (s) => s.log.clear());
    await waitFor(
      () => session.execute(`const p = document.querySelector('[data-testid="key-panel"]'); return p.style.transform === '' && getComputedStyle(p).visibility === 'visible';`),
      { what: 'the key panel to slide in' },
    );

    await pointerDrag(await screenPoint(session, origin, entry('system', 'copy')), await screenPoint(session, origin, keyBox(4)));
    const writes = await waitForValue(async () => (await keyWrites(session)).length, 1, { what: 'one key write' });
    assert.equal(writes, 1);
    const [frame] = await keyWrites(session);
    assert.deepEqual(frame.slice(7 + 4 * 4, 11 + 4 * 4), [16, 1, 6, 0], 'button 4 record');
    assert.deepEqual(frame.slice(7 + 4 * 2, 11 + 4 * 2), [32, 4, 0, 0], 'button 2 unchanged');
    assert.deepEqual(await sim(session, (s) => s.mouse('cable').state.bindings[4]), [16, 1, 6, 0]);
    const stored = await session.execute(`return JSON.parse(localStorage.getItem('mouse_profiles'))[0].mouseKeys[4]`);
    assert.equal(stored.keyName, '复制');
    assert.deepEqual([stored.type, stored.code1, stored.code2, stored.code3], [16, 1, 6, 0]);
    assert.deepEqual(
      await waitForValue(() => texts(session, keyBox(4)), ['复制'], { what: 'the new label' }),
      ['复制'],
    );
    // The dragged entry's page stayed: a drop inside the page is no navigation.
    assert.equal(await session.url(), DETAIL_PAGE);
    await saveScreenshot(session, 'simulate-keys-panel-zh');
  });

  test('the tab in English', async () => {
    await session.execute(`localStorage.setItem('language', 'en_US')`);
    await openKeyTab(session);
    const english = await waitForValue(async () => (await texts(session, '[data-testid="key-box"]'))[0], 'Left button', { what: 'English labels' });
    assert.equal(english, 'Left button');
    const labels = await texts(session, '[data-testid="key-box"]');
    // Button 4 keeps the binding the drag gave it; the mouse's read names it on opening.
    assert.deepEqual([...labels.slice(0, 4), labels[5]], ['Left button', 'Right button', 'Middle button', 'Backward', 'DPI']);
    assert.notEqual(labels[4], 'Forward');
    await saveScreenshot(session, 'simulate-keys-en');
    await clickWhenReady(session, keyBox(1));
    await waitForElement(session, '[data-testid="key-panel"]');
    await clickWhenReady(session, '[data-panel-tab="order"]');
    await waitFor(
      () => session.execute(`const p = document.querySelector('[data-testid="key-panel"]'); return p.style.transform === '' && getComputedStyle(p).visibility === 'visible';`),
      { what: 'the key panel to slide in' },
    );
    await saveScreenshot(session, 'simulate-keys-panel-en');
  });
});
