// The UI's own font in the real host: the home page's Chinese labels are drawn with glyphs, all
// from the font the export ships (which comes from the asset table), whatever fonts the machine
// has. Screenshots of both pages in Chinese and English go to artifacts/e2e/ for a look by eye.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { glyphWidths, hanCount } from './lib/glyphs.mjs';
import {
  clickWhenReady, documentResourceProblems, saveScreenshot, startUiHost, texts, waitForElement, waitForHomePage, waitForValue,
} from './lib/ui.mjs';

const FONT = '/fonts/noto-sans-cjk-sc-400.woff2';

function assertDrawnFromShippedFont(widths) {
  const detail = JSON.stringify(widths);
  assert.ok(widths.blank < 0.5, `the blank font measures nothing: ${detail}`);
  // Every Han character of Noto Sans CJK is one em wide; one without a glyph would add nothing.
  assert.ok(widths.shipped >= widths.blank + 0.8 * widths.fontSize * Math.max(1, hanCount(widths.text)), `the shipped font has the glyphs: ${detail}`);
  assert.ok(Math.abs(widths.label - widths.shipped) <= 1, `the label is drawn from the shipped font: ${detail}`);
}

describe('the shipped font in the real host', () => {
  let host;
  let session;
  before(async () => {
    host = await startUiHost({ args: ['--simulate'] });
    session = host.session;
    await waitForHomePage(session);
  });
  after(async () => {
    await host?.close();
  });

  test('its file comes from the asset table as WOFF2 and the page loaded it', async () => {
    const { problems } = await documentResourceProblems(session);
    assert.deepEqual(problems, []);
    const answer = await session.evaluate(`(async () => {
      const response = await fetch(${JSON.stringify(FONT)});
      const bytes = new Uint8Array(await response.arrayBuffer());
      // The page's own faces that it has loaded by now (this runs before anything here asks for one).
      await document.fonts.ready;
      const loaded = [...document.fonts].filter((face) => face.family.replace(/["']/g, '') === 'Microsoft YaHei' && face.status === 'loaded');
      return { status: response.status, type: response.headers.get('content-type'),
               magic: String.fromCharCode(...bytes.slice(0, 4)), loaded: loaded.length > 0 };
    })()`);
    assert.deepEqual(answer, { ok: true, value: { status: 200, type: 'font/woff2', magic: 'wOF2', loaded: true } });
  });

  test('the add-device button and the device count are drawn with its glyphs', async () => {
    await waitForValue(() => texts(session, '[data-testid="device-count"]'), ['当前发现 1 个设备'], { what: 'the device count' });
    // The button reads "operating" while a later refresh runs.
    assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="add-device"]'), ['添加新设备'], { what: 'the add-device label' }), ['添加新设备']);
    for (const selector of ['[data-testid="add-device"]', '[data-testid="device-count"]']) {
      assertDrawnFromShippedFont(await glyphWidths(session, selector));
    }
  });

  test('screenshots: home and device page in Chinese and English', async () => {
    const pages = [
      { language: 'zh_CN', add: '添加新设备', count: '当前发现 1 个设备', back: '我的设备' },
      { language: 'en_US', add: 'Add new device', count: 'Found 1 devices', back: 'My device' },
    ];
    for (const { language, add, count, back } of pages) {
      await session.execute('localStorage.setItem("language", arguments[0]); location.reload();', language);
      await waitForHomePage(session);
      assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="add-device"]'), [add], { what: 'the add-device button' }), [add]);
      assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-count"]'), [count], { what: 'the device count' }), [count]);
      await session.evaluate('document.fonts.ready.then(() => null)');
      await saveScreenshot(session, `fonts-home-${language}`);
      await clickWhenReady(session, '[data-testid="device-card"]');
      await waitForElement(session, '[data-testid="mode-badge"]');
      assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-header"]'), [back], { what: 'the device header' }), [back]);
      await session.evaluate('document.fonts.ready.then(() => null)');
      await saveScreenshot(session, `fonts-device-${language}`);
      await clickWhenReady(session, '[data-testid="back"]');
      // Home first: a reload while the router still shows the device page would reload that page.
      await waitForHomePage(session);
    }
  });
});
