import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startFirmwareServer, type FirmwareServer } from '../../scripts/firmware-server.mjs';
import { pageSuite } from './lib/suite';
import { commandCount, sim, simContext } from './homeSim';
import { watchPage } from './lib/browser';

const suite = pageSuite();
let firmwareServer: FirmwareServer;

beforeAll(async () => {
  firmwareServer = await startFirmwareServer();
});
afterAll(async () => {
  await firmwareServer?.close();
});

interface Setup {
  version?: string;
  info?: string;
  server?: string | null;
  /** The page settings as the host hands them over, in place of `server`. */
  settings?: Record<string, unknown>;
  knobs?: Record<string, unknown>;
  dongle?: boolean;
}

/** The device page of the simulated mouse, opened from the home page, on its other-settings tab. */
async function openOtherTab({ version = '3.1.1', info = '20251225190600-Q417-3311', server, settings, knobs = {}, dongle = false }: Setup = {}) {
  const state = { version, info };
  const context = await simContext(suite.browser, suite.origin, {
    cable: dongle ? { connected: false } : ({ state } as object),
    dongle: dongle ? ({ connected: true, granted: true, state } as object) : undefined,
  });
  // The same seam as the host's: the download server's address as a page setting.
  const address = server === undefined ? firmwareServer.origin : server;
  await context.addInitScript((value) => {
    if (value !== null) (window as unknown as { __j7Settings: unknown }).__j7Settings = value;
  }, settings ?? (address === null ? null : { firmwareServer: address }));
  await context.addInitScript((k) => {
    const firmware = (window as unknown as { __j7sim: { firmware(key?: string): { knobs: Record<string, unknown> } } }).__j7sim.firmware();
    Object.assign(firmware.knobs, { doneDelayMs: 400 }, k);
  }, knobs);
  const page = await context.newPage();
  const watched = watchPage(page);
  suite.track({ context });
  await page.goto(suite.origin + '/');
  await page.getByTestId('device-card').first().click({ timeout: 30_000 });
  await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  await expect.poll(() => commandCount(page, dongle ? 'dongle' : 'cable', 0x0e), { timeout: 30_000 }).toBe(1);
  await page.getByRole('tab', { name: '其他设置' }).click();
  return { page, ...watched };
}

const row = (page: Page, key: string) => page.locator(`[data-panel="mousesetting"] [data-testid="row-${key}"]`);
const rowTexts = async (page: Page, key: string) => ({
  name: await row(page, key).getByTestId('row-name').innerText(),
  tips: await row(page, key).getByTestId('row-tips').innerText(),
  btn: await row(page, key).getByTestId('row-button').innerText(),
  enabled: await row(page, key).getByTestId('row-button').isEnabled(),
});

/** Collects every progress text the dialog shows, however briefly. */
async function recordProgress(page: Page) {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __progressSeen: string[] }).__progressSeen = seen;
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="firmware-progress-text"]')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  return () => page.evaluate(() => (window as unknown as { __progressSeen: string[] }).__progressSeen);
}

async function toastTexts(page: Page): Promise<string[]> {
  return page.locator('.chakra-toast').allInnerTexts();
}

describe('other-settings tab', () => {
  it.each([
    {
      name: 'an older mouse over the cable',
      setup: {},
      expected: { name: '鼠标固件版本：3.1.1', tips: '检测到最新版本：V3.1.2，请更新', btn: '去升级', enabled: true },
    },
    {
      name: 'a mouse already on the target version',
      setup: { version: '3.1.2' },
      expected: { name: '鼠标固件版本：3.1.2', tips: '固件已为最新版本，无需更新', btn: '已最新', enabled: false },
    },
    {
      name: 'a mouse whose information string has no image',
      setup: { info: '20251225190600-Q417-XXXX' },
      // It cannot know the firmware is the latest: it says no image exists for this mouse.
      expected: { name: '鼠标固件版本：3.1.1', tips: '暂无适用于此鼠标的固件，无法在线升级', btn: '去升级', enabled: false },
    },
    {
      name: 'the S205 mouse',
      setup: { info: '20251225190600-Q417-S205' },
      expected: { name: '鼠标固件版本：3.1.1', tips: '检测到最新版本：V3.1.2，请更新', btn: '去升级', enabled: true },
    },
    {
      name: 'the receiver',
      setup: { dongle: true },
      expected: { name: '鼠标固件版本：3.1.1', tips: '检测到最新版本：V3.1.2，请更新', btn: '待连接', enabled: false },
    },
    {
      name: 'no update server',
      setup: { server: null },
      expected: { name: '鼠标固件版本：3.1.1', tips: '未配置固件更新服务器，无法在线升级', btn: '去升级', enabled: false },
    },
    {
      name: 'no update server, on the target version',
      setup: { server: null, version: '3.1.2' },
      expected: { name: '鼠标固件版本：3.1.2', tips: '未配置固件更新服务器，无法在线升级', btn: '去升级', enabled: false },
    },
    {
      // Set, but not usable: the tip says so rather than that none is set.
      name: 'a plain-HTTP server that is not loopback',
      setup: { server: 'http://firmware.example' },
      expected: { name: '鼠标固件版本：3.1.1', tips: '固件更新服务器地址不可用，无法在线升级', btn: '去升级', enabled: false },
    },
    {
      name: 'an address the host refused',
      setup: { settings: { firmwareServerRefused: true } },
      expected: { name: '鼠标固件版本：3.1.1', tips: '固件更新服务器地址不可用，无法在线升级', btn: '去升级', enabled: false },
    },
  ])('shows the firmware row for $name', async ({ setup, expected }) => {
    const { page, pageErrors } = await openOtherTab(setup);
    await expect.poll(() => rowTexts(page, 'mouseVersion')).toEqual(expected);
    expect(await rowTexts(page, 'restoreFactorySetting')).toEqual({ name: '恢复出厂设置', tips: '所有设置将恢复到出厂状态，请谨慎操作', btn: '恢复出厂', enabled: true });
    const highlighted = expected.tips.startsWith('检测到');
    expect(await row(page, 'mouseVersion').getByTestId('row-tips').evaluate((el) => getComputedStyle(el).color)).toBe(highlighted ? 'rgb(255, 80, 25)' : 'rgb(255, 255, 255)');
    expect(pageErrors).toEqual([]);
  });

  it('runs a whole update: progress up to 100 %, the success toast, and the tab usable again', async () => {
    const { page, pageErrors } = await openOtherTab();
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    const progress = await recordProgress(page);
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    // A second confirm while it starts does nothing (the button waits or is gone).
    await page.getByTestId('firmware-confirm').click({ timeout: 500 }).catch(() => {});
    await page.getByTestId('firmware-progress').waitFor({ timeout: 20_000 });
    // While it runs, Escape does not close the dialog and there are no buttons.
    await page.keyboard.press('Escape');
    expect(await page.getByTestId('firmware-dialog').isVisible()).toBe(true);
    expect(await page.getByTestId('firmware-cancel').count()).toBe(0);
    await expect.poll(() => toastTexts(page), { timeout: 60_000 }).toContain('固件升级成功！设备将自动重启');
    await page.getByTestId('firmware-dialog').waitFor({ state: 'detached' });
    const seen = await progress();
    expect(seen[0]).toBe('0%');
    expect(seen.at(-1)).toBe('100%');
    const firmware = await sim(page, (s) => {
      const f = s.firmware();
      return { completed: f.completedUpdates, identifications: f.commands.filter((c: { code: number }) => c.code === 0x4a).length, errors: [...f.protocolErrors, ...f.seqErrors], version: s.mouse().state.version };
    });
    expect(firmware).toEqual({ completed: 1, identifications: 1, errors: [], version: '3.1.2' });
    expect(firmwareServer.requests.at(-1)).toBe('/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot');
    // The tab reads the version again: the new one is shown and nothing more is offered.
    await expect.poll(() => rowTexts(page, 'mouseVersion')).toEqual({ name: '鼠标固件版本：3.1.2', tips: '固件已为最新版本，无需更新', btn: '已最新', enabled: false });
    // The configuration interface works again: a factory reset goes through.
    await row(page, 'restoreFactorySetting').getByTestId('row-button').click();
    await page.getByTestId('reset-restore').click();
    await expect.poll(async () => (await toastTexts(page)).join('\n')).toContain('恢复出厂设置\n鼠标已重置');
    expect(pageErrors).toEqual([]);
  });

  it('after a failed download says so, sends nothing to the update interface, and can try again', async () => {
    const { page, pageErrors } = await openOtherTab();
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    for (const mode of ['html', 'missing'] as const) {
      firmwareServer.mode = mode;
      await button.click();
      await page.getByTestId('firmware-confirm').click();
      await expect.poll(() => toastTexts(page)).toContain('固件升级失败，请重试');
      await page.getByTestId('firmware-dialog').waitFor({ state: 'detached' });
      await page.locator('.chakra-toast button[aria-label="Close"]').first().click().catch(() => {});
    }
    firmwareServer.mode = 'image';
    expect(await sim(page, (s) => s.firmware().commands.length)).toBe(0);
    // The same tab, in the same session, updates the mouse once the image is there.
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await expect.poll(() => toastTexts(page), { timeout: 60_000 }).toContain('固件升级成功！设备将自动重启');
    expect(pageErrors).toEqual([]);
  });

  it('after a failed update closes the dialog with the failure toast, and the next attempt succeeds', async () => {
    const { page, pageErrors } = await openOtherTab({ knobs: { errorStatus: { code: 0x33, block: 3 } } });
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await expect.poll(() => toastTexts(page), { timeout: 60_000 }).toContain('固件升级失败，请重试');
    await page.getByTestId('firmware-dialog').waitFor({ state: 'detached' });
    await sim(page, (s) => {
      s.firmware().knobs.errorStatus = undefined;
    });
    await button.click();
    // Cancel before confirming leaves nothing open; then the real attempt.
    await page.getByTestId('firmware-cancel').click();
    await page.getByTestId('firmware-dialog').waitFor({ state: 'detached' });
    const progress = await recordProgress(page);
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await expect.poll(() => toastTexts(page), { timeout: 60_000 }).toContain('固件升级成功！设备将自动重启');
    expect((await progress())[0]).toBe('0%');
    expect(await sim(page, (s) => s.product().ota.listenerCount)).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  it('a mouse that restarts after the update takes the user home with the success toast, and shows its new version when opened again', async () => {
    const { page, pageErrors } = await openOtherTab({ knobs: { restart: { afterMs: 300, downMs: 800 } } });
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await expect.poll(() => toastTexts(page), { timeout: 60_000 }).toContain('固件升级成功！设备将自动重启');
    await expect.poll(() => new URL(page.url()).pathname, { timeout: 30_000 }).toBe('/');
    expect((await toastTexts(page)).join('\n')).not.toContain('中断');
    await page.getByTestId('device-card').first().click({ timeout: 30_000 });
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await page.getByRole('tab', { name: '其他设置' }).click();
    await expect.poll(() => rowTexts(page, 'mouseVersion'), { timeout: 30_000 }).toEqual({ name: '鼠标固件版本：3.1.2', tips: '固件已为最新版本，无需更新', btn: '已最新', enabled: false });
    expect(pageErrors).toEqual([]);
  });

  it('a cancel while the update interface is being found leaves the settings working: a DPI change reaches the mouse', async () => {
    const { page, pageErrors } = await openOtherTab();
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    // The next look for granted devices (the attempt's first await) takes a while.
    await page.evaluate(() => {
      const hid = (navigator as unknown as { hid: { getDevices: () => Promise<unknown[]> } }).hid;
      const getDevices = hid.getDevices.bind(hid);
      hid.getDevices = () => {
        hid.getDevices = getDevices;
        return new Promise((resolve) => setTimeout(() => resolve(getDevices()), 1500));
      };
    });
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await page.getByTestId('firmware-cancel').click();
    await page.getByTestId('firmware-dialog').waitFor({ state: 'detached' });
    await page.waitForTimeout(2000);
    expect(await sim(page, (s) => ({ opened: s.product().ota.opened, listeners: s.product().ota.listenerCount, commands: s.firmware().commands.length }))).toEqual({ opened: false, listeners: 0, commands: 0 });

    await page.getByRole('tab', { name: 'DPI设置' }).click();
    const field = page.locator('[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]');
    await field.fill('1700');
    await field.press('Enter');
    await expect.poll(() => sim(page, (s) => s.mouse().state.settings.dpi[1]), { timeout: 10_000 }).toBe(1700);
    expect(pageErrors).toEqual([]);
  });

  it('an unplug during the update takes the user home and says the update was interrupted', async () => {
    const { page, pageErrors } = await openOtherTab({ knobs: { unplugAfterPayloads: 150 } });
    const button = row(page, 'mouseVersion').getByTestId('row-button');
    await expect.poll(() => button.isEnabled()).toBe(true);
    await button.click();
    await page.getByTestId('firmware-confirm').click();
    await page.getByTestId('device-page').waitFor({ state: 'detached', timeout: 30_000 });
    await page.getByTestId('device-count').waitFor({ timeout: 30_000 });
    await expect.poll(() => new URL(page.url()).pathname, { timeout: 30_000 }).toBe('/');
    await expect.poll(() => toastTexts(page), { timeout: 10_000 }).toContain('固件升级已中断：鼠标已断开。请重新连接鼠标后再次升级');
    const toasts = await toastTexts(page);
    expect(toasts.filter((t) => t.includes('固件升级'))).toHaveLength(1);
    expect(pageErrors).toEqual([]);
  });

  /** The tab's page after the mouse's sleep time was set to 25 minutes and the right button to a key. */
  async function otherTabOfChangedMouse() {
    const opened = await openOtherTab();
    const { page } = opened;
    await sim(page, (s) => {
      s.mouse().state.settings.sleepMinutes = 25;
      s.mouse().state.bindings[1] = [0x10, 0, 4, 0];
      s.mouse().onStateChange();
    });
    await page.reload();
    await expect.poll(() => commandCount(page, 'cable', 0x0e), { timeout: 30_000 }).toBe(1);
    await sim(page, (s) => s.log.clear());
    await page.getByRole('tab', { name: '其他设置' }).click();
    return opened;
  }
  const mouseHolds = (page: Page) => sim(page, (s) => ({ sleep: s.mouse().state.settings.sleepMinutes, right: s.mouse().state.bindings[1] }));
  const sleepShown = async (page: Page) => {
    await page.getByRole('tab', { name: '性能设置' }).click();
    return page.locator('[data-panel="mouseconfig"] [data-testid="sleep-value"]').innerText();
  };

  it('a factory reset whose settings write lands late: "not set" at first, then the success toast, the dialog closes and all is restored', async () => {
    const { page, pageErrors } = await otherTabOfChangedMouse();
    await sim(page, (s) => s.setKnobs({ slowWrites: 1, slowWriteMs: 2600, faultCommand: 0x0f }));
    await row(page, 'restoreFactorySetting').getByTestId('row-button').click();
    await page.getByTestId('reset-restore').click();
    await expect.poll(() => toastTexts(page)).toContain('设置失败：鼠标未接受此更改');
    expect(await page.getByTestId('reset-dialog').isVisible()).toBe(true);
    await expect.poll(async () => (await toastTexts(page)).join('\n')).toContain('恢复出厂设置\n鼠标已重置');
    await page.getByTestId('reset-dialog').waitFor({ state: 'detached' });
    expect(await sim(page, (s) => s.log.commands('cable'))).toEqual([0x0f, 0x09]);
    expect(await mouseHolds(page)).toEqual({ sleep: 10, right: [0x20, 0x02, 0, 0] });
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('mouse_profiles')!)[0].defaultConfig.sleep_light)).toBe(10);
    expect(await sleepShown(page)).toBe('10 分钟');
    expect(pageErrors).toEqual([]);
  });

  it('a factory reset whose key reset is refused puts the settings back, says so and keeps the dialog open', async () => {
    const { page, pageErrors } = await otherTabOfChangedMouse();
    const before = await page.evaluate(() => localStorage.getItem('mouse_profiles'));
    await sim(page, (s) => s.setKnobs({ failWrites: 1, faultCommand: 0x09 }));
    await row(page, 'restoreFactorySetting').getByTestId('row-button').click();
    await page.getByTestId('reset-restore').click();
    await expect.poll(() => toastTexts(page)).toContain('设置失败：鼠标未接受此更改');
    expect(await page.getByTestId('reset-dialog').isVisible()).toBe(true);
    expect(await sim(page, (s) => s.log.commands('cable'))).toEqual([0x0f, 0x09, 0x0f]);
    expect(await mouseHolds(page)).toEqual({ sleep: 25, right: [0x10, 0, 4, 0] });
    expect(await page.evaluate(() => localStorage.getItem('mouse_profiles'))).toBe(before);
    expect((await toastTexts(page)).join('\n')).not.toContain('鼠标已重置');
    await page.keyboard.press('Escape');
    await page.getByTestId('reset-dialog').waitFor({ state: 'detached' });
    expect(await sleepShown(page)).toBe('25 分钟');
    expect(pageErrors).toEqual([]);
  });

  it('a factory reset the mouse does not take shows no success, keeps the dialog open and stores nothing', async () => {
    const { page, pageErrors } = await openOtherTab();
    const stored = () => page.evaluate(() => localStorage.getItem('mouse_profiles'));
    await expect.poll(stored).not.toBeNull();
    const before = await stored();
    await sim(page, (s) => s.setKnobs({ failWrites: 1 }));
    await row(page, 'restoreFactorySetting').getByTestId('row-button').click();
    await page.getByTestId('reset-restore').click();
    await page.waitForTimeout(1500);
    expect(await page.getByTestId('reset-dialog').isVisible()).toBe(true);
    expect((await toastTexts(page)).join('\n')).not.toContain('鼠标已重置');
    expect(await stored()).toBe(before);
    // Taken the second time: the success toast, and the dialog closes.
    await page.getByTestId('reset-restore').click();
    await expect.poll(async () => (await toastTexts(page)).join('\n')).toContain('恢复出厂设置\n鼠标已重置');
    await page.getByTestId('reset-dialog').waitFor({ state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
