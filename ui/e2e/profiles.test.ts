import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { commandCount, commands, openWithSim, sim, simContext, type SimOptions } from './homeSim';
import { recordToasts, settingsWrites, toastsSeen } from './settingsTabs';

const suite = pageSuite();

interface StoredProfile {
  name: string;
  active: boolean;
  mouseKeys: { index: number; keyValue: number; keyName: string; lang: string; type: number; code1: number; code2: number; code3: number }[];
  defaultConfig: Record<string, number>;
  [extra: string]: unknown;
}

const BUILT_IN_KEYS: StoredProfile['mouseKeys'] = [
  ['leftButton', '102', 32, 1],
  ['rightButton', '104', 32, 2],
  ['middleButton', '105', 32, 4],
  ['backward', '107', 32, 8],
  ['forward', '106', 32, 16],
  ['dpi', '110', 33, 85],
].map(([keyName, lang, type, code1], i) => ({ index: i, keyValue: i, keyName: keyName as string, lang: lang as string, type: type as number, code1: code1 as number, code2: 0, code3: 0 }));

/** A profile of its own: its report rate and its first key tell it apart from the others. */
function profile(name: string, { active = false, reportRate = 3, firstKeyCode = 1 } = {}): StoredProfile {
  const mouseKeys = structuredClone(BUILT_IN_KEYS);
  mouseKeys[0].code1 = firstKeyCode;
  return {
    name,
    active,
    mouseKeys,
    defaultConfig: {
      report_rate: reportRate,
      dpi_index: 2,
      dpi_flag: 6,
      dpi_count: 6,
      dpi1_value: 800,
      dpi2_value: 1600,
      dpi3_value: 2400,
      dpi4_value: 3200,
      dpi5_value: 5000,
      dpi6_value: 12000,
      scroll_flag: 0,
      lod_value: 1,
      sensor_flag: 53,
      key_respond: 8,
      sleep_light: 10,
      highspeed_mode: 0,
    },
  };
}

/** Opens the device page on the cable mouse with this stored profile list; waits for the opening reads. */
async function openDevice(profiles: StoredProfile[] | null, options: SimOptions = {}) {
  const localStorage = { ...(options.localStorage ?? {}) };
  if (profiles) localStorage.mouse_profiles = JSON.stringify(profiles);
  const app = suite.track(await openWithSim(suite.browser, suite.origin, '/detail?productName=KORVELINE%20J7', { ...options, localStorage }));
  await app.page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  await expect.poll(() => commandCount(app.page, 'cable', 0x0e), { timeout: 30_000 }).toBe(1);
  await expect.poll(() => rowNames(app.page)).not.toEqual([]);
  return app;
}

const storedText = (page: Page) => page.evaluate(() => localStorage.getItem('mouse_profiles'));
const stored = async (page: Page): Promise<StoredProfile[]> => JSON.parse((await storedText(page)) ?? 'null');
const rowNames = (page: Page) => page.getByTestId('profile-name').allInnerTexts();
const activeRow = (page: Page) => page.locator('[data-testid="profile-row"][data-active]').getByTestId('profile-name').innerText();

/** The titles and descriptions of the toasts on screen. */
const toasts = (page: Page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('.chakra-alert')).map((alert) =>
      [alert.querySelector('.chakra-alert__title')?.textContent ?? '', alert.querySelector('.chakra-alert__desc')?.textContent ?? ''].filter(Boolean).join(' | '),
    ),
  );
const closeToasts = (page: Page) => page.evaluate(() => document.querySelectorAll<HTMLElement>('.chakra-alert [aria-label="Close"]').forEach((b) => b.click()));
async function expectToast(page: Page, text: string) {
  await expect.poll(() => toasts(page)).toContain(text);
}

/** Opens a row's menu by pointing at its icon and picks an entry. */
async function rowAction(page: Page, row: number, action: 'rename' | 'export' | 'delete') {
  // The pointer leaves first and the last menu closes: a menu still fading out below one row
  // covers the next row's icon, and a pointer that reached the icon under it never enters it.
  await page.mouse.move(0, 0);
  await expect.poll(() => page.locator('[data-testid="profile-menu-list"]:visible').count()).toBe(0);
  await page.getByTestId('profile-menu').nth(row).hover();
  const item = page.locator(`[data-testid="profile-menu-list"]:visible [data-action="${action}"]`);
  await item.click();
}

async function importFile(page: Page, text: string, name = 'profile.json') {
  await page.getByTestId('profile-import-input').setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text, 'utf8') });
}

const fileOf = (profileData: unknown, deviceModel: unknown = 'KORVELINE J7') => JSON.stringify({ deviceModel, profileData }, null, 2);

describe('creating a profile', () => {
  it('checks the name at every change and on OK, and creates a copy of the profile edits go into', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 1 })]);
    const before = await storedText(page);
    await page.getByTestId('profile-create').click();
    const dialog = page.getByTestId('create-profile-dialog');
    const input = dialog.getByTestId('profile-name-input');
    const message = dialog.getByTestId('profile-name-message');
    for (const [name, expected] of [
      ['   ', '配置名称不能为空'],
      ['a/b', '配置名称不能包含特殊字符'],
      ['a:b', '配置名称不能包含特殊字符'],
      ['x|y', '配置名称不能包含特殊字符'],
      ['Work', '配置名已存在！请重新输入'],
      ['', '配置名称不能为空'],
    ]) {
      await input.fill(name);
      expect(await message.innerText(), JSON.stringify(name)).toBe(expected);
      await dialog.getByTestId('profile-dialog-ok').click();
      expect(await message.innerText()).toBe(expected);
      expect(await storedText(page)).toBe(before);
    }
    expect(await dialog.getByTestId('profile-name-counter').evaluate((el) => getComputedStyle(el).color)).toBe('rgb(229, 62, 62)');
    await input.fill('Mine');
    expect(await message.innerText()).toBe('');
    expect(await dialog.getByTestId('profile-name-counter').innerText()).toBe('4/20');
    await dialog.getByTestId('profile-dialog-ok').click();
    await expectToast(page, '创建成功');
    await expect.poll(() => rowNames(page)).toEqual(['板载配置', 'Work', 'Mine']);
    const list = await stored(page);
    expect(list[2]).toEqual({ ...list[0], name: 'Mine', active: false });
  });

  it('at six profiles the create and import buttons are disabled', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), ...['1', '2', '3', '4', '5'].map((n) => profile(n))]);
    expect(await page.getByTestId('profile-create').isDisabled()).toBe(true);
    expect(await page.getByTestId('profile-import').isDisabled()).toBe(true);
    expect(await page.getByTestId('profile-import-input').isDisabled()).toBe(true);
    expect(await page.getByTestId('profile-import').evaluate((el) => getComputedStyle(el).opacity)).toBe('0.4');
  });
});

describe('switching', () => {
  it('sends the profile\'s keys (0x09) and then its settings (0x0F), and moves the active mark', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 0, firstKeyCode: 2 })]);
    await sim(page, (s) => s.log.clear());
    await page.getByTestId('profile-name').nth(1).click();
    await expect.poll(() => commands(page, 'cable')).toEqual([0x09, 0x0f]);
    expect(await activeRow(page)).toBe('Work');
    expect((await stored(page)).map((p) => p.active)).toEqual([false, true]);
    // The mouse took them: its polling rate and its left button are the profile's.
    expect(await sim(page, (s) => s.mouse('cable').state.settings.reportRate)).toBe(0);
    expect(await sim(page, (s) => s.mouse('cable').state.bindings[0])).toEqual([0x20, 0x02, 0, 0]);
    // A click on the active row does nothing.
    await page.getByTestId('profile-name').nth(1).click();
    await page.waitForTimeout(300);
    expect(await commands(page, 'cable')).toEqual([0x09, 0x0f]);
  });

  it('ignores clicks on other rows while a switch is running', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 1 }), profile('Game', { reportRate: 2 })]);
    await sim(page, (s) => {
      s.setKnobs({ latencyMs: 400 }, 'cable');
      s.log.clear();
    });
    await page.getByTestId('profile-name').nth(1).click();
    // Seen and clicked in one step in the page, so the click surely falls inside the switch.
    const clickedWhileRunning = () =>
      page.evaluate(() => {
        const game = document.querySelectorAll<HTMLElement>('[data-testid="profile-name"]')[2];
        const seen = { text: game.innerText, opacity: getComputedStyle(game).opacity };
        if (seen.text.endsWith('loading...')) game.click();
        return seen;
      });
    await expect.poll(clickedWhileRunning).toEqual({ text: 'Game loading...', opacity: '0.5' });
    await expect.poll(() => page.getByTestId('profile-name').nth(2).innerText()).toBe('Game');
    await page.waitForTimeout(600);
    expect(await commands(page, 'cable')).toEqual([0x09, 0x0f]);
    expect(await activeRow(page)).toBe('Work');
    expect(await sim(page, (s) => s.mouse('cable').state.settings.reportRate)).toBe(1);
  });
});

describe('a change made while a switch is running', () => {
  it('waits for the switch, so the mouse ends on the new profile with the change, as the screen and the profile show', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 1, firstKeyCode: 2 })]);
    await page.getByRole('tab', { name: '性能设置' }).click();
    const wheel = page.locator('[data-panel="mouseconfig"]').getByTestId('wheel-card');
    await wheel.getByText('反向').waitFor();
    await sim(page, (s) => {
      s.setKnobs({ latencyMs: 400 }, 'cable');
      s.log.clear();
    });
    // Both clicks in one step in the page, so the change surely falls inside the switch's first frame.
    await page.evaluate(() => {
      document.querySelectorAll<HTMLElement>('[data-testid="profile-name"]')[1].click();
      const reversed = [...document.querySelectorAll<HTMLElement>('[data-panel="mouseconfig"] [data-testid="wheel-card"] label.chakra-radio')].find((l) => l.innerText.includes('反向'));
      reversed!.click();
    });
    await expect.poll(() => page.getByTestId('profile-list').getAttribute('data-switching')).toBe(null);
    await expect.poll(() => commands(page, 'cable')).toEqual([0x09, 0x0f, 0x0f]);
    await expect.poll(() => sim(page, (s) => s.mouse('cable').state.settings.scroll)).toBe(1);
    expect(await sim(page, (s) => ({ rate: s.mouse('cable').state.settings.reportRate, left: s.mouse('cable').state.bindings[0] }))).toEqual({ rate: 1, left: [0x20, 0x02, 0, 0] });
    expect(await activeRow(page)).toBe('Work');
    const [onboard, work] = await stored(page);
    expect(work.defaultConfig).toMatchObject({ report_rate: 1, scroll_flag: 1 });
    expect(onboard.defaultConfig.scroll_flag).toBe(0);
    const wheelShown = await wheel.locator('label.chakra-radio input').evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).checked));
    expect(wheelShown).toEqual([false, true]);
  });
});

describe('after a reload', () => {
  it('a settings edit goes into the profile the list marks active, not into row 0', async () => {
    const { page } = await openDevice([profile('onboardConfig'), profile('Work', { active: true, reportRate: 1 })]);
    expect(await activeRow(page)).toBe('Work');
    const before = await stored(page);
    await page.getByRole('tab', { name: '性能设置' }).click();
    await page.locator('[data-panel="mouseconfig"]').getByTestId('wheel-card').getByText('反向').click();
    await expect.poll(async () => (await stored(page))[1].defaultConfig.scroll_flag).toBe(1);
    const after = await stored(page);
    expect(after[0]).toEqual(before[0]);
    // The profile takes the block the mouse now holds: its own with the wheel reversed.
    expect(after[1]).toMatchObject({ name: 'Work', active: true, mouseKeys: before[1].mouseKeys });
    expect(await sim(page, (s) => s.mouse('cable').state.settings.scroll)).toBe(1);
  });
});

describe('a switch the mouse does not take', () => {
  it('says so, and the mark, the stored list and the mouse stay on the profile it holds', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 0, firstKeyCode: 2 })]);
    const before = await storedText(page);
    await sim(page, (s) => {
      s.log.clear();
      s.setKnobs({ failWrites: 1 }, 'cable');
    });
    await page.getByTestId('profile-name').nth(1).click();
    await expectToast(page, '设置失败：鼠标未接受此更改');
    await expect.poll(() => page.getByTestId('profile-list').getAttribute('data-switching')).toBe(null);
    expect(await activeRow(page)).toBe('板载配置');
    expect(await storedText(page)).toBe(before);
    // Only the refused key write went out; the settings were not sent after it.
    expect(await commands(page, 'cable')).toEqual([0x09]);
    expect(await sim(page, (s) => s.mouse('cable').state.settings.reportRate)).toBe(3);
    expect(await sim(page, (s) => s.mouse('cable').state.bindings[0])).toEqual([0x20, 0x01, 0, 0]);

    // The next try, which the mouse takes, switches.
    await closeToasts(page);
    await expect.poll(() => toasts(page)).toEqual([]);
    await page.getByTestId('profile-name').nth(1).click();
    await expect.poll(() => activeRow(page)).toBe('Work');
    expect((await stored(page)).map((p) => p.active)).toEqual([false, true]);
    expect(await toasts(page)).toEqual([]);
  });
});

describe('a switch whose frames are slow or refused', () => {
  const start = () => [profile('onboardConfig', { active: true }), profile('Work', { reportRate: 0, firstKeyCode: 2 })];
  /** What the mouse holds: its polling rate and its left button. */
  const mouseHolds = (page: Page) => sim(page, (s) => ({ rate: s.mouse('cable').state.settings.reportRate, left: s.mouse('cable').state.bindings[0] }));

  it('a key write that lands late: "not set" at first, then the mark moves, the mouse holds the whole profile, and it says so', async () => {
    const { page } = await openDevice(start());
    await recordToasts(page);
    await sim(page, (s) => {
      s.log.clear();
      s.setKnobs({ slowWrites: 1, slowWriteMs: 2600, faultCommand: 0x09 }, 'cable');
    });
    await page.getByTestId('profile-name').nth(1).click();
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改', '设置已生效：鼠标稍后接受了此更改']);
    await expect.poll(() => activeRow(page)).toBe('Work');
    expect(await commands(page, 'cable')).toEqual([0x09, 0x0f]);
    expect(await mouseHolds(page)).toEqual({ rate: 0, left: [0x20, 0x02, 0, 0] });
    expect((await stored(page)).map((p) => p.active)).toEqual([false, true]);
  });

  it('a settings write the mouse refuses: the keys it took are put back, the mark stays, and it says so', async () => {
    const { page } = await openDevice(start());
    const before = await storedText(page);
    await recordToasts(page);
    await sim(page, (s) => {
      s.log.clear();
      s.setKnobs({ failWrites: 1, faultCommand: 0x0f }, 'cable');
    });
    await page.getByTestId('profile-name').nth(1).click();
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
    await expect.poll(() => page.getByTestId('profile-list').getAttribute('data-switching')).toBe(null);
    expect(await commands(page, 'cable')).toEqual([0x09, 0x0f, 0x09]);
    expect(await mouseHolds(page)).toEqual({ rate: 3, left: [0x20, 0x01, 0, 0] });
    expect(await activeRow(page)).toBe('板载配置');
    expect(await storedText(page)).toBe(before);
  });
});

describe('a stored profile keeps what the user put in it', () => {
  it('after a restart an edit stores only its own field, and switching away and back gives the mouse the rest again', async () => {
    // "FPS Pro" has the wheel reversed; the mouse was reset elsewhere, so its wheel is normal.
    const fps = profile('FPS Pro', { active: true });
    fps.defaultConfig = { ...fps.defaultConfig, scroll_flag: 1, sensor_flag: 0 };
    const { page } = await openDevice([profile('onboardConfig'), fps]);
    await page.getByRole('tab', { name: '性能设置' }).click();
    const panel = page.locator('[data-panel="mouseconfig"]');
    const wheelShown = () => panel.getByTestId('wheel-card').locator('input[type="radio"]:checked').evaluate((input) => (input as HTMLInputElement).value);
    await expect.poll(wheelShown).toBe('0');

    await panel.getByTestId('sensor-card').locator('.chakra-switch').click();
    await expect.poll(async () => (await stored(page))[1].defaultConfig.sensor_flag).toBe(1);
    expect((await stored(page))[1].defaultConfig).toEqual({ ...fps.defaultConfig, sensor_flag: 1 });

    await sim(page, (s) => s.log.clear());
    await page.getByTestId('profile-name').nth(0).click();
    await expect.poll(() => activeRow(page)).toBe('板载配置');
    await page.getByTestId('profile-name').nth(1).click();
    await expect.poll(() => commands(page, 'cable')).toEqual([0x09, 0x0f, 0x09, 0x0f]);
    // The switch back sends the wheel reversed (offset 47) and line correction on (offset 49).
    const back = (await settingsWrites(page)).at(-1)!;
    expect([back[47], back[49]]).toEqual([1, 1]);
    expect(await sim(page, (s) => s.mouse('cable').state.settings.scroll)).toBe(1);
    await expect.poll(wheelShown).toBe('1');
    expect((await stored(page))[1].defaultConfig).toEqual({ ...fps.defaultConfig, sensor_flag: 1 });
  });
});

describe('renaming', () => {
  it('applies the create checks, and renames with a valid name', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work'), profile('Game')]);
    const before = await storedText(page);
    await rowAction(page, 1, 'rename');
    const dialog = page.getByTestId('rename-profile-dialog');
    const input = dialog.getByTestId('profile-name-input');
    expect(await input.inputValue()).toBe('Work');
    const ok = dialog.getByTestId('profile-dialog-ok');
    expect(await ok.isDisabled()).toBe(false);
    for (const [name, expected] of [
      ['   ', '配置名称不能为空'],
      ['a/b', '配置名称不能包含特殊字符'],
      ['C:\\x', '配置名称不能包含特殊字符'],
      ['Game', '该名称已存在，请重新输入'],
    ]) {
      await input.fill(name);
      expect(await dialog.getByTestId('profile-name-message').innerText(), JSON.stringify(name)).toBe(expected);
      expect(await ok.isDisabled()).toBe(true);
      await input.press('Enter');
      expect(await storedText(page)).toBe(before);
    }
    await input.fill('Office');
    await ok.click();
    await expectToast(page, '修改名称成功');
    expect((await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'Office', 'Game']);
  });

  it('is not offered for row 0', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work')]);
    await page.getByTestId('profile-menu').first().hover();
    const list = page.locator('[data-testid="profile-menu-list"]:visible');
    expect(await list.locator('[data-action="rename"]').isDisabled()).toBe(true);
    expect(await list.locator('[data-action="delete"]').isDisabled()).toBe(true);
    expect(await list.locator('[data-action="export"]').isDisabled()).toBe(false);
  });
});

describe('deleting', () => {
  it('refuses the active row and deletes another after the confirmation', async () => {
    const { page } = await openDevice([profile('onboardConfig'), profile('Work', { active: true }), profile('Game')]);
    const before = await storedText(page);
    await rowAction(page, 1, 'delete');
    await expectToast(page, '不可删除正在使用中的配置方案');
    expect(await page.getByTestId('delete-profile-dialog').count()).toBe(0);
    expect(await storedText(page)).toBe(before);

    await rowAction(page, 2, 'delete');
    const dialog = page.getByTestId('delete-profile-dialog');
    expect(await dialog.locator('b').innerText()).toBe('Game');
    await dialog.getByTestId('profile-dialog-delete').click();
    await expectToast(page, '删除成功');
    expect((await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'Work']);
  });

  it('an earlier row deleted, edits still go into the profile last switched to', async () => {
    const { page } = await openDevice([
      profile('onboardConfig', { active: true }),
      profile('b', { reportRate: 1 }),
      profile('c', { reportRate: 2 }),
      profile('d', { reportRate: 0, firstKeyCode: 4 }),
    ]);
    await page.getByTestId('profile-name').nth(3).click();
    await expect.poll(() => activeRow(page)).toBe('d');
    await rowAction(page, 1, 'delete');
    await page.getByTestId('profile-dialog-delete').click();
    await expect.poll(() => rowNames(page)).toEqual(['板载配置', 'c', 'd']);
    // A new profile copies the profile edits go into: still d, now at index 2.
    await page.getByTestId('profile-create').click();
    await page.getByTestId('profile-name-input').fill('copy');
    await page.getByTestId('profile-dialog-ok').click();
    await expect.poll(async () => (await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'c', 'd', 'copy']);
    const list = await stored(page);
    expect(list[3]).toEqual({ ...list[2], name: 'copy', active: false });
  });
});

describe('the built-in name', () => {
  it('row 0 stored translated gets the key back; a user profile of that name keeps its name', async () => {
    const { page } = await openDevice([profile('板载配置', { active: true }), profile('Work'), profile('Onboard configuration')]);
    await expect.poll(async () => (await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'Work', 'Onboard configuration']);
    expect(await rowNames(page)).toEqual(['板载配置', 'Work', 'Onboard configuration']);
  });

  it('is shown in English when English is chosen', async () => {
    const { page } = await openDevice([profile('Onboard configuration', { active: true }), profile('Onboard configuration ')], { localStorage: { language: 'en_US' } });
    await expect.poll(() => rowNames(page)).toEqual(['Onboard configuration', 'Onboard configuration']);
    expect((await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'Onboard configuration ']);
  });
});

/** Profile B with its second key changed. */
function withKey(change: Record<string, unknown>) {
  const p = profile('B');
  p.mouseKeys[1] = { ...p.mouseKeys[1], ...change };
  return p;
}

describe('importing', () => {
  const start = () => [profile('onboardConfig', { active: true }), profile('A')];

  const refusals: [string, string, string][] = [
    ['not JSON', '{"deviceModel": "KORVELINE J7",', '导入失败 | 文件格式错误'],
    ['without profileData', JSON.stringify({ deviceModel: 'KORVELINE J7' }), '配置文件格式错误'],
    ['with an empty profileData', fileOf(false), '配置文件格式错误'],
    ['without deviceModel', JSON.stringify({ profileData: profile('B') }), '配置文件格式错误'],
    ['whose name is too long', fileOf(profile('x'.repeat(21))), '配置文件格式错误'],
    ['with a key code above 255', fileOf(withKey({ code1: 300 })), '配置文件格式错误'],
    ['with an unknown key type', fileOf(withKey({ type: 0x99 })), '配置文件格式错误'],
    ['bound to a macro the device lacks', fileOf(withKey({ type: 0x70, code1: 0 })), '配置文件格式错误'],
    ['with a polling rate out of range', fileOf({ ...profile('B'), defaultConfig: { ...profile('B').defaultConfig, report_rate: 7 } }), '配置文件格式错误'],
    ['with keys that are no list', fileOf({ ...profile('B'), mouseKeys: {} }), '配置文件格式错误'],
    // What create refuses and what the mouse cannot hold.
    ['whose name has a slash', fileOf(profile('a/b')), '配置文件格式错误'],
    ['whose name has a colon', fileOf(profile('C:x')), '配置文件格式错误'],
    ['whose name has a control character', fileOf(profile('a\u0007b')), '配置文件格式错误'],
    ['whose name is blank', fileOf(profile('   ')), '配置文件格式错误'],
    ['with seven keys', fileOf({ ...profile('B'), mouseKeys: [...profile('B').mouseKeys, { ...profile('B').mouseKeys[0], index: 6, keyValue: 6 }] }), '配置文件格式错误'],
    ['with five keys', fileOf({ ...profile('B'), mouseKeys: profile('B').mouseKeys.slice(0, 5) }), '配置文件格式错误'],
    ['with a wheel direction of 2', fileOf({ ...profile('B'), defaultConfig: { ...profile('B').defaultConfig, scroll_flag: 2 } }), '配置文件格式错误'],
    ['with a DPI above the mouse\'s 12000', fileOf({ ...profile('B'), defaultConfig: { ...profile('B').defaultConfig, dpi6_value: 16000 } }), '配置文件格式错误'],
    [
      'of 5 MB with 26,000 keys',
      fileOf({ ...profile('B'), mouseKeys: Array.from({ length: 26_000 }, (_, i) => ({ ...profile('B').mouseKeys[i % 6], index: i % 256 })) }),
      '导入失败 | 文件格式错误',
    ],
  ];

  it('refuses every malformed file with its message and stores nothing', async () => {
    const { page } = await openDevice(start());
    const before = await storedText(page);
    for (const [what, text, toast] of refusals) {
      await importFile(page, text);
      await expect.poll(() => toasts(page), { message: what }).toEqual([toast]);
      expect(await storedText(page), what).toBe(before);
      expect(await rowNames(page), what).toEqual(['板载配置', 'A']);
      await closeToasts(page);
      await expect.poll(() => toasts(page)).toEqual([]);
    }
  });

  it('an empty file does nothing at all', async () => {
    const { page } = await openDevice(start());
    const before = await storedText(page);
    await importFile(page, '');
    await page.waitForTimeout(500);
    expect(await toasts(page)).toEqual([]);
    expect(await storedText(page)).toBe(before);
  });

  it('adds a file under a free name, inactive, and the same file may be chosen again', async () => {
    const { page } = await openDevice(start());
    const file = fileOf({ ...profile('A', { active: true, reportRate: 1 }), extra: 'kept' });
    await importFile(page, file);
    await expectToast(page, '导入成功');
    await closeToasts(page);
    await importFile(page, file);
    await expect.poll(() => rowNames(page)).toEqual(['板载配置', 'A', 'A(1)', 'A(2)']);
    const list = await stored(page);
    expect(list[3]).toEqual({ ...profile('A(2)', { reportRate: 1 }), extra: 'kept' });
    expect(list.map((p) => p.active)).toEqual([true, false, false, false]);
  });
});

describe('importing what this program exports', () => {
  it('takes the built-in profile\'s ten keys, and a taken name of 20 characters stays within 20', async () => {
    const { page } = await openDevice(null);
    const builtIn = (await stored(page))[0];
    expect(builtIn.mouseKeys).toHaveLength(10);
    await importFile(page, fileOf({ ...builtIn, name: 'x'.repeat(20) }));
    await expectToast(page, '导入成功');
    await closeToasts(page);
    await importFile(page, fileOf({ ...builtIn, name: 'x'.repeat(20) }));
    await expect.poll(async () => (await stored(page)).map((p) => p.name)).toEqual(['onboardConfig', 'x'.repeat(20), 'x'.repeat(17) + '(1)']);
  });
});

describe('exporting', () => {
  it('in a plain browser downloads the indented file, which imports back as an equal profile', async () => {
    const { page } = await openDevice([profile('onboardConfig', { active: true }), profile('Work', { reportRate: 1, firstKeyCode: 8 })]);
    const downloaded = page.waitForEvent('download');
    await rowAction(page, 1, 'export');
    const download = await downloaded;
    expect(download.suggestedFilename()).toBe('Work.json');
    const stream = await download.createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of stream) chunks.push(chunk as Buffer);
    const text = Buffer.concat(chunks).toString('utf8');
    const list = await stored(page);
    expect(text).toBe(JSON.stringify({ deviceModel: 'KORVELINE J7', profileData: list[1] }, null, 2));

    await importFile(page, text, 'Work.json');
    await expectToast(page, '导入成功');
    const after = await stored(page);
    expect(after[2]).toEqual({ ...list[1], name: 'Work(1)' });
  });

  it('the built-in profile in Chinese is suggested as 板载配置.json', async () => {
    const { page } = await openDevice(null);
    const downloaded = page.waitForEvent('download');
    await rowAction(page, 0, 'export');
    expect((await downloaded).suggestedFilename()).toBe('板载配置.json');
  });

  /** The device page with a stand-in host whose save dialog answers `picked` and whose write succeeds or is refused. */
  async function openWithHost(picked: string | null, write: 'ok' | 'refuse') {
    const context = await simContext(suite.browser, suite.origin, {
      localStorage: { mouse_profiles: JSON.stringify([profile('onboardConfig', { active: true }), profile('a/b:c', { reportRate: 2 })]) },
    });
    await context.addInitScript(
      ([path, answer]) => {
        const calls: { command: string; args: unknown }[] = [];
        (window as unknown as { __hostCalls: unknown }).__hostCalls = calls;
        (window as unknown as { hostApi: unknown }).hostApi = {
          core: {
            invoke(command: string, args: unknown) {
              calls.push({ command, args });
              if (command === 'plugin:dialog|save') return Promise.resolve(path);
              if (command === 'plugin:fs|write_text_file') return answer === 'ok' ? Promise.resolve(null) : Promise.reject('forbidden path');
              return Promise.resolve(null);
            },
          },
        };
      },
      [picked, write] as const,
    );
    const page = await context.newPage();
    suite.track({ context });
    await page.goto(suite.origin + '/detail?productName=KORVELINE%20J7');
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await expect.poll(() => rowNames(page)).toEqual(['板载配置', 'a/b:c']);
    const fileCalls = () =>
      page.evaluate(() =>
        (window as unknown as { __hostCalls: { command: string; args: unknown }[] }).__hostCalls.filter((c) => c.command.startsWith('plugin:')),
      );
    return { page, fileCalls };
  }

  it('inside the host saves through its dialog and names the written path', async () => {
    const { page, fileCalls } = await openWithHost('/home/user/Documents/mine.json', 'ok');
    await rowAction(page, 1, 'export');
    await expectToast(page, '导出成功 | /home/user/Documents/mine.json');
    const list = await stored(page);
    expect(await fileCalls()).toEqual([
      { command: 'plugin:dialog|save', args: { options: { defaultPath: 'a_b_c.json', filters: [{ name: 'JSON 文件', extensions: ['json'] }] } } },
      { command: 'plugin:fs|write_text_file', args: { path: '/home/user/Documents/mine.json', data: JSON.stringify({ deviceModel: 'KORVELINE J7', profileData: list[1] }, null, 2) } },
    ]);
    expect((await toasts(page)).some((text) => text.includes('{{'))).toBe(false);
  });

  it('inside the host a cancelled dialog writes nothing and says nothing', async () => {
    const { page, fileCalls } = await openWithHost(null, 'ok');
    await rowAction(page, 1, 'export');
    await expect.poll(async () => (await fileCalls()).length).toBe(1);
    await page.waitForTimeout(300);
    expect((await fileCalls()).map((c) => c.command)).toEqual(['plugin:dialog|save']);
    expect(await toasts(page)).toEqual([]);
  });

  it('inside the host a refused write shows the failure', async () => {
    const { page } = await openWithHost('/etc/mine.json', 'refuse');
    await rowAction(page, 1, 'export');
    await expectToast(page, '导出失败');
  });
});
