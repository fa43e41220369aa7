// The web UI inside the real host: every file comes from the asset table, moving between the
// home page and the device page stays inside the loaded page, and the language chosen in the
// page's menu reaches the tray's Quit entry (read over D-Bus from a private session bus with
// the test StatusNotifierWatcher) and survives a restart.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { isolatedHome, waitFor } from './lib/index.mjs';
import {
  catchAllFallbacks, chooseLanguage, clickWhenReady, documentResourceProblems, installPageProbe, pageProbeReport, removeHome, startUiHost,
  texts, waitForElement, waitForHomePage, waitForValue,
} from './lib/ui.mjs';
import { menuEntries, privateBus, startWatcher } from './tray_desktop.mjs';

const CARD = '[data-testid="device-card"]';
const currentPath = async (session) => {
  const url = new URL(await session.url());
  return url.pathname + url.search;
};

describe('the UI from the asset table', () => {
  test('home page, device page and back: every file is in the table, no full page load, no load error', async (t) => {
    const host = await startUiHost({ args: ['--simulate'] });
    t.after(() => host.close());
    const { session } = host;
    await installPageProbe(session);

    // The home page ran: its texts come from the language table and the simulated mouse is listed.
    await waitForElement(session, CARD);
    // The button reads "operating" while the refresh after the first one runs.
    assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="add-device"]'), ['添加新设备'], { what: 'the add-device label' }), ['添加新设备']);
    const home = await documentResourceProblems(session);
    assert.deepEqual(home.problems, []);
    for (const file of ['/logo.png', '/favicon.ico', '/products/mouse_q5v.png']) assert.ok(home.urls.includes(file), `${file} in ${home.urls}`);
    assert.ok(home.urls.some((u) => u.startsWith('/_next/') && u.endsWith('.js')), `scripts in ${home.urls}`);
    assert.ok(home.urls.some((u) => u.startsWith('/_next/') && u.endsWith('.css')), `a style sheet in ${home.urls}`);
    const { marker } = await pageProbeReport(session);

    // A card opens the device page through the client router.
    await clickWhenReady(session, CARD);
    await waitFor(async () => (await currentPath(session)) === '/detail?productName=KORVELINE%20J7', { what: 'the device page URL' });
    await waitForElement(session, '[data-testid="mode-badge"]');
    assert.deepEqual(
      await waitForValue(() => texts(session, '[data-testid="device-header"]'), ['我的设备'], { what: 'the device header' }),
      ['我的设备'],
    );
    const detail = await documentResourceProblems(session);
    assert.deepEqual(detail.problems, []);
    for (const file of ['/svgs/arrow-left.svg', '/svgs/mode_usb.svg', '/logo.png']) assert.ok(detail.urls.includes(file), `${file} in ${detail.urls}`);
    let report = await pageProbeReport(session);
    assert.equal(report?.marker, marker, 'the device page was loaded as a new document');
    assert.equal(report.navigations, 1);

    // The header's back control returns home, again without a new document.
    await clickWhenReady(session, '[data-testid="back"]');
    await waitFor(async () => ['/', '/index.html'].includes(await currentPath(session)), { what: 'the home page URL' });
    await waitForElement(session, CARD);
    report = await pageProbeReport(session);
    assert.equal(report?.marker, marker, 'the home page was loaded as a new document');
    assert.equal(report.navigations, 1);

    assert.deepEqual(report.failedLoads, []);
    assert.deepEqual(report.errors, []);
    assert.deepEqual(report.rejections, []);
    // No console errors at all, and no warning about a chunk that did not load.
    assert.deepEqual(report.console.filter((line) => line.startsWith('error:') || /ChunkLoadError|Loading chunk|Failed to load|failed to fetch/i.test(line)), []);
    assert.deepEqual(catchAllFallbacks(host.output()), [], host.output());

    // The host log does show a request that no file answers.
    await session.evaluate("fetch('/_next/static/chunks/not-in-the-table.js')");
    assert.deepEqual(
      await waitForValue(() => catchAllFallbacks(host.output()), ['_next/static/chunks/not-in-the-table.js'], { what: 'the fallback line' }),
      ['_next/static/chunks/not-in-the-table.js'],
    );
  });
});

describe('language menu and tray', () => {
  let bus;
  let watcher;
  before(async () => {
    bus = await privateBus();
    watcher = await startWatcher(bus);
  });
  after(async () => {
    await watcher?.stop();
    await bus?.stop();
  });

  // The bus name of the n-th tray item that registered with the watcher (0-based).
  const itemName = (n) => waitFor(() => {
    const lines = watcher.lines.filter((l) => l.startsWith('registered '));
    return lines.length > n && lines[n].split(' ')[2];
  }, { timeout: 60000, what: `tray item registration ${n + 1}` });

  const quitLabels = async (item) => (await menuEntries(bus, item)).map((e) => e.label);

  test('choosing English relabels the Quit entry to "Quit"; after a restart it stays English until Chinese is chosen', async (t) => {
    const home = isolatedHome('j7-ui-lang-');
    const hosts = [];
    t.after(async () => {
      for (const host of hosts) await host.close();
      await removeHome(home);
    });

    // With the simulated mouse granted, the home page's refreshes never ask for the device chooser,
    // which a click within their first second (the menu) would otherwise open.
    const first = await startUiHost({ args: ['--simulate'], env: bus.env, home });
    hosts.push(first);
    let item = await itemName(0);
    await waitForHomePage(first.session);
    assert.deepEqual(await quitLabels(item), ['退出']);

    await chooseLanguage(first.session, 'English');
    assert.deepEqual(await waitForValue(() => quitLabels(item), ['Quit'], { what: 'the Quit label' }), ['Quit']);
    assert.deepEqual(
      await waitForValue(() => texts(first.session, '[data-testid="language-menu-button"]'), ['English']),
      ['English'],
    );
    assert.deepEqual(await texts(first.session, '[data-testid="add-device"]'), ['Add new device']);
    assert.deepEqual(
      await first.session.execute('return [localStorage.getItem("language"), document.documentElement.lang]'),
      ['en_US', 'en'],
    );
    await first.close();
    assert.equal(first.exitCode(), 0);

    // The stored choice comes back with the next start and the page tells the new tray.
    const second = await startUiHost({ args: ['--simulate'], env: bus.env, home });
    hosts.push(second);
    item = await itemName(1);
    await waitForHomePage(second.session);
    assert.deepEqual(await waitForValue(() => quitLabels(item), ['Quit'], { what: 'the Quit label' }), ['Quit']);
    assert.deepEqual(
      await waitForValue(() => texts(second.session, '[data-testid="add-device"]'), ['Add new device']),
      ['Add new device'],
    );

    await chooseLanguage(second.session, '简体中文');
    assert.deepEqual(await waitForValue(() => quitLabels(item), ['退出'], { what: 'the Quit label' }), ['退出']);
    assert.deepEqual(await texts(second.session, '[data-testid="add-device"]'), ['添加新设备']);
  });
});
