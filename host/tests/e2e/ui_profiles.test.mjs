// The profile list in the real host (--simulate): export through the native save dialog and the
// host's file write, a cancelled dialog, a refused write, and a screenshot of the sidebar with
// several profiles in artifacts/e2e/.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { waitFor, x11 } from './lib/index.mjs';
import { startSimulatedHost } from './lib/simulate.mjs';
import { clickWhenReady, saveCheckedScreenshot, saveScreenshot, texts, waitForElement, waitForHomePage, waitForValue } from './lib/ui.mjs';

const SAVE_DIALOG = '^Save File$';

function profile(name, { active = false, reportRate = 3 } = {}) {
  const keys = [['leftButton', '102', 32, 1], ['rightButton', '104', 32, 2], ['middleButton', '105', 32, 4], ['backward', '107', 32, 8], ['forward', '106', 32, 16]]
    .map(([keyName, lang, type, code1], i) => ({ index: i, keyValue: i, keyName, lang, type, code1, code2: 0, code3: 0 }));
  return {
    name,
    active,
    mouseKeys: keys,
    defaultConfig: {
      report_rate: reportRate, dpi_index: 2, dpi_flag: 6, dpi_count: 6, dpi1_value: 800, dpi2_value: 1600, dpi3_value: 2400,
      dpi4_value: 3200, dpi5_value: 5000, dpi6_value: 12000, scroll_flag: 0, lod_value: 1, sensor_flag: 53, key_respond: 8,
      sleep_light: 10, highspeed_mode: 0,
    },
  };
}

const PROFILES = [profile('onboardConfig'), profile('Work', { active: true, reportRate: 1 }), profile('Game', { reportRate: 2 }), profile('Office')];

describe('profiles in the real host (--simulate)', () => {
  let host;
  let session;
  let outDir;

  before(async () => {
    ({ host, session } = await startSimulatedHost());
    outDir = join(host.home.root, 'exports');
    mkdirSync(outDir);
    await waitForHomePage(session);
    await session.execute('localStorage.setItem("mouse_profiles", arguments[0]); location.href = "/detail?productName=KORVELINE%20J7";', JSON.stringify(PROFILES));
    await waitForElement(session, '[data-testid="device-page"]');
    await waitForValue(() => texts(session, '[data-testid="profile-name"]'), ['板载配置', 'Work', 'Game', 'Office'], { what: 'the profile rows' });
  });
  after(async () => {
    await host?.close();
  });

  const toasts = () =>
    session.execute(`return Array.from(document.querySelectorAll('.chakra-alert')).map((a) =>
      [a.querySelector('.chakra-alert__title'), a.querySelector('.chakra-alert__desc')].filter(Boolean).map((e) => e.textContent).join(' | '))`);
  // The success toast has no close button; it goes by itself after 3 s.
  const toastsGone = () => waitFor(async () => (await toasts()).length === 0, { timeout: 15000, what: 'the toasts to go' });

  /** Picks "export" in a row's menu and waits for the native save dialog. */
  async function exportRow(row, screenshotName) {
    await clickWhenReady(session, `[data-testid="profile-row"]:nth-child(${row + 1}) [data-testid="profile-menu"]`);
    await waitForElement(session, '[data-testid="profile-menu-list"] [data-action="export"]');
    if (screenshotName) {
      // The menu fades and grows in; taken before it has, the rows below show through it. Every
      // row has a menu element; only the open one holds entries.
      await waitFor(
        () => session.execute(`const menu = document.querySelector('[data-testid="profile-menu-list"] [data-action="export"]')
            ?.closest('[data-testid="profile-menu-list"]');
          return !!menu && getComputedStyle(menu).opacity === '1' && ['', 'none'].includes(menu.style.transform)`),
        { what: 'the row menu to stand open' },
      );
      await saveScreenshot(session, screenshotName);
    }
    await clickWhenReady(session, '[data-testid="profile-menu-list"] [data-action="export"]');
    const dialog = await x11.waitForWindow({ name: SAVE_DIALOG, onlyVisible: true });
    await x11.activateWindow(dialog);
    return dialog;
  }

  async function dialogGone(dialog) {
    await waitFor(async () => !(await x11.findWindows({ name: SAVE_DIALOG, onlyVisible: true })).includes(dialog), { what: 'the dialog to close' });
  }

  /** Types a whole path into the dialog's name field and accepts it. */
  async function saveAs(dialog, path) {
    await x11.sendKey(dialog, 'ctrl+a');
    await x11.typeText(dialog, path);
    await x11.sendKey(dialog, 'Return');
    await dialogGone(dialog);
  }

  test('the sidebar lists several profiles, the active one marked', async () => {
    await waitFor(
      () => session.execute(`const s = document.querySelector('[data-testid="device-sidebar"]'); return s && s.style.transform === '' && getComputedStyle(s).visibility === 'visible'`),
      { what: 'the sidebar entrance to end' },
    );
    const active = await session.execute(`const r = document.querySelector('[data-testid="profile-row"][data-active]');
      const n = r.querySelector('[data-testid="profile-name"]');
      return { name: n.innerText, color: getComputedStyle(n).color, background: getComputedStyle(r).backgroundColor, height: r.getBoundingClientRect().height }`);
    assert.deepEqual(active, { name: 'Work', color: 'rgb(255, 80, 25)', background: 'rgb(43, 45, 49)', height: 64 });
    await saveCheckedScreenshot(session, 'profiles-sidebar');
  });

  test('export writes exactly the indented file to the path picked in the save dialog', async () => {
    const target = join(outDir, 'work-export.json');
    const dialog = await exportRow(1, 'profiles-row-menu');
    await saveAs(dialog, target);
    await waitFor(() => existsSync(target), { what: 'the exported file' });
    const stored = JSON.parse(await session.execute('return localStorage.getItem("mouse_profiles")'));
    const expected = JSON.stringify({ deviceModel: 'KORVELINE J7', profileData: stored[1] }, null, 2);
    await waitFor(() => readFileSync(target, 'utf8') === expected, { timeout: 5000, what: 'the whole file' }).catch(() => {});
    assert.equal(readFileSync(target, 'utf8'), expected);
    const shown = await waitForValue(async () => (await toasts()).filter((t) => t.startsWith('导出成功')), [`导出成功 | ${target}`], { what: 'the success toast' });
    assert.deepEqual(shown, [`导出成功 | ${target}`]);
    await saveScreenshot(session, 'profiles-export-success');
    await toastsGone();
  });

  test('a cancelled save dialog writes nothing and shows nothing', async () => {
    await toastsGone();
    const before = readdirSync(outDir);
    const dialog = await exportRow(2);
    await x11.sendKey(dialog, 'Escape');
    await dialogGone(dialog);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(readdirSync(outDir), before);
    assert.deepEqual((await toasts()).filter((t) => t.startsWith('导出')), []);
  });

  test('a write the system refuses shows the failure', async () => {
    // Nobody, root included, may create a file in /proc.
    const dialog = await exportRow(3);
    await saveAs(dialog, '/proc/j7-profile.json');
    const shown = await waitForValue(async () => (await toasts()).filter((t) => t.startsWith('导出')), ['导出失败'], { what: 'the failure toast' });
    assert.deepEqual(shown, ['导出失败']);
    assert.equal(existsSync('/proc/j7-profile.json'), false);
  });
});
