// The DPI and performance tabs inside the real host with --simulate: one DPI change goes from
// the field to the simulated mouse and into the stored profile, and both tabs are kept as
// screenshots in Chinese and in English (artifacts/e2e/) for a look by eye.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitFor } from './lib/index.mjs';
import { sim, startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, saveCheckedScreenshot, texts, waitForElement, waitForHomePage, waitForValue, showTab } from './lib/ui.mjs';

const ENTER = '\uE007';
const BACKSPACE = '\uE003';
const SELECTED_FIELD = '[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]';

/** Opens the device page of the cable mouse from the home page and waits for its settings read. */
async function openDevicePage(session) {
  await waitForHomePage(session);
  await sim(session, (s) => s.log.clear());
  await clickWhenReady(session, '//*[@data-testid="device-card"]', { using: 'xpath' });
  await waitForElement(session, '[data-testid="device-page"]');
  await waitFor(async () => (await sim(session, (s) => s.log.sent(0x0e, 'cable').length)) === 1, { what: 'the settings read' });
}

describe('the DPI and performance tabs in the host (--simulate)', () => {
  let host;
  let session;

  before(async () => {
    ({ host, session } = await startSimulatedHost());
  });
  after(async () => {
    await host?.close();
  });

  test('a DPI value typed into the field reaches the mouse and the stored profile', async () => {
    await openDevicePage(session);
    await showTab(session, 'DPI设置', 'mousedpi');
    const field = await waitForElement(session, SELECTED_FIELD);
    assert.equal(await session.execute(`return document.querySelector('${SELECTED_FIELD}').value`), '1600');

    // Typed as a user types: the caret starts at the end, four backspaces take "1600" away.
    await session.sendKeys(field, `${BACKSPACE.repeat(4)}5000${ENTER}`);
    const writes = await waitFor(async () => {
      const sent = await sim(session, (s) => s.log.sent(0x0f, 'cable').map((e) => e.data));
      return sent.length ? sent : null;
    }, { what: 'the settings write' });
    const data = writes[writes.length - 1];
    const dpi = Array.from({ length: 6 }, (_, n) => data[12 + 2 * n] | (data[13 + 2 * n] << 8));
    assert.deepEqual(dpi, [800, 2400, 3200, 5000, 6400, 12000]);
    assert.equal(data[11] - 1, 3, 'the committed level is the selected one');
    assert.equal(data[10], 6);
    assert.deepEqual(await sim(session, (s) => s.mouse('cable').state.settings.dpi), [800, 2400, 3200, 5000, 6400, 12000]);
    const stored = await session.execute("return JSON.parse(localStorage.getItem('mouse_profiles'))[0].defaultConfig");
    assert.equal(stored.dpi4_value, 5000);
    assert.equal(stored.dpi_index, 3);
    // A change the mouse took shows what it is on screen; only a refused one gets a toast.
    assert.deepEqual(await texts(session, '.chakra-alert'), []);
  });

  for (const language of [
    { code: 'zh_CN', dpi: 'DPI设置', performance: '性能设置', restore: '恢复默认设置', sleep: '休眠设置（分钟）' },
    { code: 'en_US', dpi: 'DPI', performance: 'Performance', restore: 'Restore default settings', sleep: 'Hibernate setting（minutes）' },
  ]) {
    test(`screenshots of both tabs in ${language.code}`, async () => {
      await session.execute(`localStorage.setItem('language', ${JSON.stringify(language.code)}); history.go(0);`);
      await waitFor(async () => (await session.execute('return document.readyState')) === 'complete', { what: 'the reload' });
      await waitForElement(session, '[data-testid="device-page"]');
      const labels = await waitForValue(
        async () => (await texts(session, '[role="tab"]')).slice(1, 3),
        [language.dpi, language.performance],
        { what: 'the tab labels' },
      );
      assert.deepEqual(labels, [language.dpi, language.performance]);
      await showTab(session, language.dpi, 'mousedpi');
      // Toasts of the earlier test are gone by now; none may cover the tab.
      await waitFor(async () => (await texts(session, '.chakra-alert')).length === 0, { what: 'no toast' });
      assert.deepEqual(await texts(session, '[data-testid="dpi-restore"]'), [language.restore]);
      await saveCheckedScreenshot(session, `settings-dpi-${language.code}`);
      await showTab(session, language.performance, 'mouseconfig');
      assert.equal((await texts(session, '[data-testid="sleep-card"]'))[0].split('\n')[0], language.sleep);
      await saveCheckedScreenshot(session, `settings-performance-${language.code}`);
    });
  }
});
