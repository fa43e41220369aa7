import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { commandCount, openWithSim, sim, type SimOptions } from './homeSim';
import { toastSettled } from './settingsTabs';

const suite = pageSuite();
const artifacts = fileURLToPath(new URL('../../artifacts/e2e/', import.meta.url));

const KEY_WRITE = 0x09;
/** Button n's record in a key-write frame: 4 bytes from data offset 7 + 4n. */
const recordOf = (frame: number[], n: number) => frame.slice(7 + 4 * n, 11 + 4 * n);

const DEFAULT_LABELS = ['左键', '右键', '中键', '后退', '前进', 'DPI'];
const DEFAULT_RECORDS = [
  [0x20, 0x01, 0, 0],
  [0x20, 0x02, 0, 0],
  [0x20, 0x04, 0, 0],
  [0x20, 0x08, 0, 0],
  [0x20, 0x10, 0, 0],
  [0x21, 0x55, 0, 0],
  [0x21, 0x38, 0x01, 0],
  [0x21, 0x38, 0xff, 0],
];

/** The device page of the cable mouse, opened and read, with its key tab shown. */
async function openKeyTab(options: SimOptions = {}) {
  const app = suite.track(await openWithSim(suite.browser, suite.origin, '/detail?productName=KORVELINE%20J7', options));
  const { page } = app;
  await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  await expect.poll(() => commandCount(page, 'cable', 0x0e), { timeout: 30_000 }).toBe(1);
  await expect.poll(() => labels(page), { timeout: 30_000 }).toHaveLength(6);
  // The tab's entrance is over once its content is fully shown.
  await expect
    .poll(() => page.locator('[data-panel="mousekey"] > div').first().evaluate((el) => getComputedStyle(el).opacity), { timeout: 20_000 })
    .toBe('1');
  await sim(page, (s) => s.log.clear());
  await recordToasts(page);
  return app;
}

/** Keeps the text of every toast that appears, so a short-lived one is not missed. */
function recordToasts(page: Page) {
  return page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes) {
          if (!(node instanceof HTMLElement)) continue;
          for (const title of node.querySelectorAll('.chakra-alert__title')) seen.push((title as HTMLElement).innerText);
        }
    }).observe(document.body, { childList: true, subtree: true });
  });
}
const toastsSeen = (page: Page) => page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);

const keyBox = (page: Page, position: number) => page.locator(`[data-testid="key-box"][data-position="${position}"]`);
const labels = (page: Page) => page.getByTestId('key-box').allInnerTexts();
const entry = (page: Page, kind: 'system' | 'keyboard' | 'order', name: string) =>
  page.getByTestId(`key-list-${kind}`).locator(`[data-testid="key-entry"][data-name="${name}"]`);
const panelTab = (page: Page, key: 'systemKey' | 'keyboardKey' | 'order' | 'recordMacro') => page.locator(`[data-panel-tab="${key}"]`);

/** Data bytes of every key write the mouse received since the log was cleared. */
const keyWrites = (page: Page): Promise<number[][]> =>
  sim(page, (s, code: number) => s.log.sent(code, 'cable').map((e: { data: number[] }) => e.data), KEY_WRITE);
const mouseBindings = (page: Page): Promise<number[][]> => sim(page, (s) => s.mouse('cable').state.bindings);

/** The key list of the stored profile at `index`, as local storage holds it. */
const storedKeys = (page: Page, index = 0): Promise<{ keyName: string; type: number; code1: number; code2: number; code3: number }[]> =>
  page.evaluate((i) => JSON.parse(localStorage.getItem('mouse_profiles') ?? '[]')[i]?.mouseKeys, index);

/** Waits for a toast with exactly this text. */
const toastShown = (page: Page, text: string) => expect.poll(() => toastsSeen(page), { timeout: 10_000 }).toContain(text);

/** A real pointer drag: press on the entry, move in steps, release over the box. */
async function pointerDrag(page: Page, from: Locator, to: Locator) {
  await from.scrollIntoViewIfNeeded();
  const a = (await from.boundingBox())!;
  const b = (await to.boundingBox())!;
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2 + 10, a.y + a.height / 2 + 5, { steps: 3 });
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 12 });
  await page.mouse.up();
}

/** A drop on button n carrying `payload` under "keyCode", as another page or a forged drag would bring it. */
function dropPayload(page: Page, position: number, payload: string) {
  return keyBox(page, position).evaluate((box, text) => {
    const data = new DataTransfer();
    data.setData('keyCode', text);
    box.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    box.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, payload);
}

/** Lets the queued writes of the last action reach the simulator. */
const settle = (page: Page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 400)));

describe('key-setting tab', () => {
  it('shows the picture with one callout per button, no panel, and only list entries drag', async () => {
    const { page, pageErrors } = await openKeyTab();
    expect(await labels(page)).toEqual(DEFAULT_LABELS);
    const picture = page.getByTestId('mouse-picture').locator('img');
    expect(await picture.evaluate((img) => [img.getAttribute('src'), img.getAttribute('alt'), (img as HTMLImageElement).draggable])).toEqual([
      '/products/mouse_q5v.png',
      'Mouse Body',
      false,
    ]);
    expect(await page.getByTestId('key-box').evaluateAll((boxes) => boxes.every((b) => !(b as HTMLElement).draggable))).toBe(true);
    expect(await page.getByTestId('key-panel').count()).toBe(0);
    expect(await page.getByTestId('restore-all').isDisabled()).toBe(true);
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: artifacts + 'keys-chromium-zh.png' });

    await keyBox(page, 1).click();
    await page.getByTestId('key-panel').waitFor();
    expect(await keyBox(page, 1).getAttribute('class')).toContain('key-actived');
    expect(await page.locator('[data-panel-tab]').allInnerTexts()).toEqual(['系统按键', '键盘按键', '指令', '录制宏']);
    expect(await entry(page, 'system', 'copy').evaluate((e) => (e as HTMLElement).draggable)).toBe(true);
    // Every group starts unfolded: 8 + 3 + 8 + 12 system keys.
    expect(await page.getByTestId('key-list-system').getByTestId('key-entry').count()).toBe(31);
    await page.waitForTimeout(1000);
    await page.screenshot({ path: artifacts + 'keys-chromium-panel-zh.png' });
    expect(pageErrors).toEqual([]);
  });

  it('assigns by click: the frame carries the record, the profile stores it and the toast names it', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 2).click();
    await entry(page, 'system', 'copy').click();
    await toastShown(page, '已设置：复制');
    const [frame] = await keyWrites(page);
    expect(frame[0]).toBe(KEY_WRITE);
    expect(recordOf(frame, 2)).toEqual([16, 1, 6, 0]);
    // The other records are what the mouse had.
    for (const n of [0, 1, 3, 4, 5, 6, 7]) expect(recordOf(frame, n)).toEqual(DEFAULT_RECORDS[n]);
    expect((await mouseBindings(page))[2]).toEqual([16, 1, 6, 0]);
    expect((await storedKeys(page))[2]).toMatchObject({ keyName: '复制', type: 16, code1: 1, code2: 6, code3: 0 });
    expect(await keyBox(page, 2).innerText()).toBe('复制');
    expect(await entry(page, 'system', 'copy').getAttribute('data-highlighted')).toBe('true');

    // Another button keeps the panel and its list; a keyboard key is stored by its name.
    await keyBox(page, 3).click();
    await panelTab(page, 'keyboardKey').click();
    await entry(page, 'keyboard', 'F5').click();
    await toastShown(page, '已设置：F5');
    await expect.poll(() => keyWrites(page).then((w) => w.length)).toBe(2);
    expect(recordOf((await keyWrites(page))[1], 3)).toEqual([16, 0, 62, 0]);
    expect(recordOf((await keyWrites(page))[1], 2)).toEqual([16, 1, 6, 0]);
    expect((await storedKeys(page))[3]).toMatchObject({ keyName: 'F5', type: 16, code2: 62 });
  });

  it('assigns by a real pointer drag; the DPI button, which the key write cannot carry, refuses a drop like a click', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 1).click();
    await panelTab(page, 'order').click();
    await pointerDrag(page, entry(page, 'order', 'forbidden'), keyBox(page, 4));
    await toastShown(page, '已设置：禁用');
    const [frame] = await keyWrites(page);
    expect(recordOf(frame, 4)).toEqual([32, 0, 0, 0]);
    expect((await storedKeys(page))[4]).toMatchObject({ keyName: 'forbidden', type: 32, code1: 0 });
    expect(await keyBox(page, 4).innerText()).toBe('禁用');
    // The drop did not change the selection.
    expect(await keyBox(page, 1).getAttribute('data-selected')).toBe('true');

    // Button 5 refuses a drop as it refuses a click: nothing shown, stored or sent.
    await entry(page, 'order', 'DPI +').dragTo(keyBox(page, 5));
    await toastShown(page, '暂不支持此功能');
    await settle(page);
    expect(await toastsSeen(page)).toEqual(['已设置：禁用', '暂不支持此功能']);
    expect(await keyWrites(page)).toHaveLength(1);
    expect((await storedKeys(page))[5]).toMatchObject({ type: 33, code1: 85 });
    expect(await keyBox(page, 5).innerText()).toBe('DPI');
  });

  it('ignores a dropped payload that is no binding', async () => {
    const { page } = await openKeyTab();
    const forged = [
      '',
      'not json',
      JSON.stringify({ type: 16, keyName: 'X', code1: 0, code2: 300, code3: 0 }),
      JSON.stringify({ type: 99, keyName: 'X', code1: 0, code2: 4, code3: 0 }),
      JSON.stringify({ type: 112, keyName: 'no macro', code1: 0, code2: 0, code3: 2 }),
    ];
    for (const payload of forged) await dropPayload(page, 2, payload);
    await settle(page);
    expect(await keyWrites(page)).toEqual([]);
    expect(await labels(page)).toEqual(DEFAULT_LABELS);
    expect(await toastsSeen(page)).toEqual([]);
    // The same way in, a real binding is taken.
    await dropPayload(page, 2, JSON.stringify({ type: 16, keyName: 'A', code1: 0, code2: 4, code3: 0 }));
    await toastShown(page, '已设置：A');
    expect(recordOf((await keyWrites(page))[0], 2)).toEqual([16, 0, 4, 0]);
  });

  it('locks the left button against clicks and drops, and the DPI button against selection', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 0).click();
    await page.getByTestId('key-panel').waitFor();
    await entry(page, 'system', 'copy').click();
    await toastShown(page, '左键不容许修改');
    expect(await entry(page, 'system', 'copy').getAttribute('data-highlighted')).toBeNull();
    await pointerDrag(page, entry(page, 'system', 'cut'), keyBox(page, 0));
    await expect.poll(() => toastsSeen(page)).toEqual(['左键不容许修改', '左键不容许修改']);
    await settle(page);
    expect(await keyWrites(page)).toEqual([]);
    expect(await labels(page)).toEqual(DEFAULT_LABELS);
    expect((await storedKeys(page))[0]).toMatchObject({ type: 32, code1: 1 });

    // In the six-button view the DPI button cannot be selected; the selection stays.
    await keyBox(page, 2).click();
    await keyBox(page, 5).click();
    await toastShown(page, '暂不支持此功能');
    expect(await keyBox(page, 2).getAttribute('data-selected')).toBe('true');
    expect(await keyBox(page, 5).getAttribute('data-selected')).toBeNull();
    expect(await keyWrites(page)).toEqual([]);
  });

  it('restores one changed button from its hover entry', async () => {
    const { page } = await openKeyTab();
    // A default button offers nothing under the pointer.
    await keyBox(page, 2).hover();
    await page.waitForTimeout(200);
    expect(await page.getByTestId('key-menu').count()).toBe(0);

    await keyBox(page, 2).click();
    await entry(page, 'system', 'copy').click();
    await toastShown(page, '已设置：复制');
    await keyBox(page, 1).hover();
    await keyBox(page, 2).hover();
    const menu = page.getByTestId('key-menu');
    await menu.getByRole('button', { name: '恢复默认' }).click();
    await expect.poll(() => keyWrites(page).then((w) => w.length)).toBe(2);
    expect(recordOf((await keyWrites(page))[1], 2)).toEqual([32, 4, 0, 0]);
    await expect.poll(() => keyBox(page, 2).innerText()).toBe('中键');
    expect((await storedKeys(page))[2]).toMatchObject({ type: 32, code1: 4 });
    expect(await page.getByTestId('key-panel').count()).toBe(0);
    expect(await keyBox(page, 2).getAttribute('data-selected')).toBeNull();
    expect(await menu.count()).toBe(0);
  });

  it('restores all buttons only after the confirmation; cancel, the cross and Escape change nothing', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 3).click();
    await entry(page, 'system', 'cut').click();
    await toastShown(page, '已设置：剪切');
    await sim(page, (s) => s.log.clear());
    const restoreAll = page.getByTestId('restore-all');
    const dialog = page.getByTestId('restore-all-dialog');
    expect(await restoreAll.isEnabled()).toBe(true);

    const closeWith = async (close: () => Promise<void>) => {
      await restoreAll.click();
      await dialog.waitFor();
      expect(await dialog.innerText()).toContain('确定重置所有按键吗？重置后将恢复默认状态');
      await close();
      await dialog.waitFor({ state: 'detached' });
    };
    await closeWith(() => dialog.getByRole('button', { name: '取消' }).click());
    await closeWith(() => page.keyboard.press('Escape'));
    await closeWith(() => dialog.getByRole('button', { name: 'Close' }).click());
    await settle(page);
    expect(await commandCount(page, 'cable', KEY_WRITE)).toBe(0);
    expect(await keyBox(page, 3).innerText()).toBe('剪切');
    expect(await page.getByTestId('key-panel').count()).toBe(1);

    await closeWith(() => dialog.getByRole('button', { name: '重置' }).click());
    await expect.poll(() => keyWrites(page).then((w) => w.length)).toBe(1);
    // The reset form: the five plain buttons, records 5 to 7 left at zero.
    const [frame] = await keyWrites(page);
    for (const n of [0, 1, 2, 3, 4]) expect(recordOf(frame, n)).toEqual(DEFAULT_RECORDS[n]);
    for (const n of [5, 6, 7]) expect(recordOf(frame, n)).toEqual([0, 0, 0, 0]);
    await expect.poll(() => labels(page)).toEqual(DEFAULT_LABELS);
    expect((await storedKeys(page)).map((k) => [k.type, k.code1])).toEqual(DEFAULT_RECORDS.slice(0, 6).map(([type, code1]) => [type, code1]));
    expect(await page.getByTestId('key-panel').count()).toBe(0);
    expect(await restoreAll.isDisabled()).toBe(true);
  });

  it('says so when the mouse refuses the write, and shows what the mouse holds', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 2).click();
    await sim(page, (s) => s.setKnobs({ failWrites: 1 }, 'cable'));
    await entry(page, 'system', 'copy').click();
    await toastShown(page, '按键设置未能写入鼠标');
    expect(await toastsSeen(page)).toEqual(['按键设置未能写入鼠标']);
    await expect.poll(() => keyBox(page, 2).innerText()).toBe('中键');
    expect((await mouseBindings(page))[2]).toEqual([32, 4, 0, 0]);
    expect((await storedKeys(page))[2]).toMatchObject({ type: 32, code1: 4 });
  });

  it.each([
    ['one button from its hover entry', 'one'],
    ['all buttons after the confirmation', 'all'],
  ])('restoring %s that the mouse refuses says so and shows what the mouse holds', async (_name, which) => {
    const { page } = await openKeyTab();
    await keyBox(page, 2).click();
    await entry(page, 'system', 'copy').click();
    await toastShown(page, '已设置：复制');
    await sim(page, (s) => s.setKnobs({ failWrites: 1 }, 'cable'));
    if (which === 'one') {
      await keyBox(page, 1).hover();
      await keyBox(page, 2).hover();
      await page.getByTestId('key-menu').getByRole('button', { name: '恢复默认' }).click();
    } else {
      await page.getByTestId('restore-all').click();
      await page.getByTestId('restore-all-dialog').getByRole('button', { name: '重置' }).click();
    }
    await toastShown(page, '按键设置未能写入鼠标');
    await expect.poll(() => keyBox(page, 2).innerText()).toBe('复制');
    expect((await mouseBindings(page))[2]).toEqual([16, 1, 6, 0]);
    expect((await storedKeys(page))[2]).toMatchObject({ type: 16, code1: 1, code2: 6 });
  });

  it('a key write whose send settles after the bound but lands ends shown and stored as the mouse holds it', async () => {
    const { page } = await openKeyTab();
    await keyBox(page, 2).click();
    await sim(page, (s) => s.setKnobs({ slowWrites: 1, slowWriteMs: 3000 }, 'cable'));
    await entry(page, 'system', 'copy').click();
    // Past the bound it counts as not taken; once the send settles the mouse's word stands.
    await toastShown(page, '按键设置未能写入鼠标');
    await expect.poll(() => keyBox(page, 2).innerText()).toBe('复制');
    await toastShown(page, '已设置：复制');
    expect(await toastsSeen(page)).toEqual(['按键设置未能写入鼠标', '已设置：复制']);
    expect((await mouseBindings(page))[2]).toEqual([16, 1, 6, 0]);
    await expect.poll(async () => (await storedKeys(page))[2]).toMatchObject({ type: 16, code1: 1, code2: 6 });
  });

  it('shows the tab in English', async () => {
    const { page } = await openKeyTab({ localStorage: { language: 'en_US' } });
    await keyBox(page, 1).click();
    await page.getByTestId('key-panel').waitFor();
    await panelTab(page, 'order').click();
    await page.waitForTimeout(1000);
    expect(await page.locator('[data-panel-tab]').allInnerTexts()).toEqual(['System', 'Keyboard', 'Instruction', 'Macro']);
    expect(await labels(page)).toEqual(['Left button', 'Right button', 'Middle button', 'Backward', 'Forward', 'DPI']);
    await entry(page, 'order', 'forbidden').click();
    await toastShown(page, 'Have set：Disable');
    await toastSettled(page);
    await page.screenshot({ path: artifacts + 'keys-chromium-en.png' });
  });
});
