// The macro editor inside the real host with --simulate: a macro recorded from real X key
// presses and the right mouse button, saved to the simulated mouse and bound to a button.
// A screenshot of the editor goes to artifacts/e2e/.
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
const keyBox = (n) => `[data-testid="key-box"][data-position="${n}"]`;

const tiles = (session) =>
  session.execute(`return Array.from(document.querySelectorAll('[data-testid="action-tile"]')).map((n) =>
    n.getAttribute('data-action-type') === '2' ? Number(n.getAttribute('data-delay')) : n.getAttribute('data-web-code') + ' ' + n.getAttribute('data-action'))`);

describe('the macro editor in the host (--simulate)', () => {
  let host;
  let session;
  let window;

  before(async () => {
    ({ host, session, window } = await startSimulatedHost({ window: true }));
  });
  after(async () => {
    await host?.close();
  });

  test('a macro recorded with keys and the right button is saved and bound', async () => {
    await session.navigate(DETAIL_PAGE);
    await waitForElement(session, '[data-testid="device-page"]');
    await waitFor(async () => (await texts(session, '[data-testid="key-box"]')).length === 6, { what: 'the key boxes' });
    // A click during the tab's entrance can miss its box: select again until the key panel opens.
    await waitFor(async () => {
      await clickWhenReady(session, keyBox(2));
      // The panel, as soon as it opens; a click that missed shows nothing for a while.
      return waitFor(() => session.execute(`return !!document.querySelector('[data-panel-tab="recordMacro"]')`),
        { timeout: 600, interval: 30, what: 'the key panel' }).catch(() => false);
    }, { what: 'the key panel of the selected button' });
    // The panel slides in; a click on one of its tabs while it moves can land beside the tab.
    await waitFor(() => session.execute(`const panel = document.querySelector('[data-testid="key-panel"]');
      return panel.style.transform === '' && getComputedStyle(panel).visibility === 'visible'`), { what: 'the key panel to come to rest' });
    await clickWhenReady(session, '[data-panel-tab="recordMacro"]');
    await clickWhenReady(session, '[data-testid="new-macro"]');
    const name = await waitForElement(session, '[data-testid="macro-name-input"]');
    await session.sendKeys(name, 'host macro\uE007');
    await clickWhenReady(session, '[data-testid="macro-type-card-2"]');
    await waitForElement(session, '[data-testid="action-strip"]');

    const origin = await pageOrigin(session, window);
    await clickWhenReady(session, '[data-testid="record-button"]');
    await waitFor(() => session.execute(`return document.querySelector('[data-testid="record-button"]').getAttribute('data-recording') === 'true'`), {
      what: 'recording',
    });
    // Real key presses and a right click on an empty part of the strip, through the X server.
    await xdotool('key', '--clearmodifiers', 'a');
    const gap = await session.execute(`const r = document.querySelector('[data-testid="action-strip"]').getBoundingClientRect();
      return { x: r.right - 30, y: r.bottom - 10 };`);
    // The engine passes mouse and key events to the page through separate queues, so an input
    // sent before the one ahead of it reached the page can overtake it. A person's next input
    // follows what they see, and so does the test's: each waits until the one before is recorded.
    const recorded = (event) => waitFor(async () => (await tiles(session)).includes(event), { what: `"${event}" recorded` });
    await recorded('KeyA keyup');
    await x11.clickAt(Math.round(origin.x + gap.x), Math.round(origin.y + gap.y), 3);
    await recorded('2 mouseup');
    await xdotool('key', '--clearmodifiers', 'b');
    await waitFor(async () => (await tiles(session)).length >= 11, { what: 'the recorded tiles' });
    await clickWhenReady(session, '[data-testid="record-button"]');
    await saveScreenshot(session, 'simulate-macro-editor');
    // The right button's press and release both reach the recorder: the window opens no engine
    // context menu that would hold the pointer.
    assert.deepEqual(await tiles(session), ['KeyA keydown', 50, 'KeyA keyup', 50, '2 mousedown', 50, '2 mouseup', 50, 'KeyB keydown', 50, 'KeyB keyup']);

    await sim(session, (s) => s.log.clear());
    await clickWhenReady(session, '[data-testid="macro-save"]');
    const events = await waitForValue(
      () => sim(session, (s) => s.decodeMacroImage(s.mouse().macros.image(0) ?? []).map((m) => m.events.map((e) => [e.kind, e.press, e.code]))),
      [[[2, true, 4], [2, false, 4], [3, true, 2], [3, false, 2], [2, true, 5], [2, false, 5]]],
      { what: 'the image on the mouse' },
    );
    assert.deepEqual(events, [[[2, true, 4], [2, false, 4], [3, true, 2], [3, false, 2], [2, true, 5], [2, false, 5]]]);
    await clickWhenReady(session, '[data-testid="macro-exit"]');
    await waitFor(async () => (await session.execute(`return !document.querySelector('[data-testid="macro-overlay"]')`)), { what: 'the overlay to close' });

    await sim(session, (s) => s.log.clear());
    await clickWhenReady(session, '[data-testid="macro-row"]');
    const frame = await waitForValue(
      async () => (await sim(session, (s, code) => s.log.sent(code, 'cable').map((e) => Array.from(e.data)), KEY_WRITE)).at(-1)?.slice(7 + 4 * 2, 11 + 4 * 2),
      [0x70, 0, 0, 2],
      { what: 'the macro binding in the key write' },
    );
    assert.deepEqual(frame, [0x70, 0, 0, 2]);
    assert.deepEqual(await waitForValue(() => texts(session, keyBox(2)), ['host macro'], { what: 'the bound label' }), ['host macro']);
  });
});
