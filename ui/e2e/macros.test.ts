import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { commandCount, openWithSim, sim, type SimOptions } from './homeSim';
import { recordToasts, toastsSeen } from './settingsTabs';

const suite = pageSuite();
const artifacts = fileURLToPath(new URL('../../artifacts/e2e/', import.meta.url));
const STORAGE_KEY = 'macro_KORVELINE J7';

interface Tile {
  type: string;
  webCode: string | null;
  action: string | null;
  delay: string | null;
}

/** The device page of the cable mouse, with button `position` selected and the macro tab open. */
async function openMacroTab(options: SimOptions = {}, seed?: unknown[]) {
  const app = await openWithSim(suite.browser, suite.origin, '/', options);
  suite.track(app);
  const { page } = app;
  if (seed) await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STORAGE_KEY, JSON.stringify(seed)] as const);
  await page.getByTestId('device-card').filter({ hasText: 'KORVELINE J7' }).click({ timeout: 30_000 });
  await page.waitForURL((url) => url.pathname === '/detail', { timeout: 30_000 });
  await expect.poll(() => commandCount(page, 'cable', 0x0e), { timeout: 30_000 }).toBe(1);
  await page.locator('[data-testid="key-box"][data-position="2"]').click();
  await page.locator('[data-panel-tab="recordMacro"]').click();
  await page.getByTestId('new-macro').waitFor();
  await clearLog(page);
  return app;
}

const clearLog = (page: Page) => sim(page, (s) => s.log.clear());

async function newMacro(page: Page, name: string, type = 2) {
  await page.getByTestId('new-macro').click();
  await page.getByTestId('macro-name-input').fill(name);
  await page.getByTestId('macro-name-input').press('Enter');
  await page.getByTestId(`macro-type-card-${type}`).click();
  await page.getByTestId('action-strip').waitFor();
}

const tiles = (page: Page): Promise<Tile[]> =>
  page.getByTestId('action-tile').evaluateAll((nodes) =>
    nodes.map((n) => ({
      type: n.getAttribute('data-action-type')!,
      webCode: n.getAttribute('data-web-code'),
      action: n.getAttribute('data-action'),
      delay: n.getAttribute('data-delay'),
    })),
  );

const brief = (list: Tile[]) => list.map((t) => (t.type === '2' ? Number(t.delay) : `${t.webCode} ${t.action}`));

const storedMacros = (page: Page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]'), STORAGE_KEY);

/** The image the simulated mouse committed, read back by the simulator's own decoder. */
const decodedImage = (page: Page) =>
  sim(page, (s) => s.decodeMacroImage(s.mouse().macros.image(0) ?? []).map((m: any) => m.events.map((e: any) => [e.delay, e.kind, e.press, e.code])));

const usage: Record<string, number> = { KeyA: 4, KeyB: 5, KeyC: 6 };
const buttonBit: Record<string, number> = { '0': 1, '1': 4, '2': 2, '3': 8, '4': 16 };

/** What the mouse should hold for a macro list, worked out here from the stored actions. */
function expectedEvents(macros: { actions: { type: number; webCode?: string | number; action: string; delay?: number }[] }[]) {
  return macros.map((macro) => {
    const events: [number, number, boolean, number][] = [];
    for (const a of macro.actions) {
      if (a.type === 2) {
        if (events.length) events[events.length - 1][0] += a.delay || 10;
      } else {
        const mouse = a.type === 3;
        events.push([0, mouse ? 3 : 2, a.action.endsWith('down'), mouse ? buttonBit[String(a.webCode)] : usage[String(a.webCode)]]);
      }
    }
    return events.map(([delay, kind, press, code]) => [delay || 2, kind, press, code]);
  });
}

const commits = (page: Page) => sim(page, (s) => s.mouse().macros.commits as number);

/** Saves from the overlay's header and waits until the mouse has committed the image. */
async function save(page: Page) {
  const before = await commits(page);
  await page.getByTestId('macro-save').click();
  await expect.poll(() => commits(page)).toBeGreaterThan(before);
  await page.locator('#chakra-toast-manager-top').getByText('保存成功').last().waitFor();
}

/** The last key write (0x09) as bytes. */
const lastKeyWrite = (page: Page) => sim(page, (s) => Array.from(s.log.sent(0x09, 'cable').at(-1)?.data ?? []) as number[]);

const containsRecord = (frame: number[], record: number[]) =>
  frame.some((_, i) => record.every((byte, j) => frame[i + j] === byte));

describe('macro recorder', () => {
  it('records keys and mouse buttons with the standard delay, ignoring auto-repeat and its own controls', { timeout: 120_000 }, async () => {
    const { page, pageErrors } = await openMacroTab();
    await newMacro(page, 'rec');
    await page.getByTestId('record-button').click();
    await page.keyboard.down('a');
    await page.keyboard.down('a'); // held: an automatic repeat
    await page.keyboard.up('a');
    const strip = await page.getByTestId('action-strip').boundingBox();
    await page.mouse.move(strip!.x + strip!.width - 40, strip!.y + strip!.height - 12);
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    // Clicks on the controls: a path inside a type button's icon, the record button's own text.
    await page.locator('[data-testid="macro-type-3"] svg *').first().dispatchEvent('mousedown', { button: 0 });
    await page.getByTestId('standard-delay-switch').locator('span').first().dispatchEvent('mousedown', { button: 0 });
    await page.getByTestId('record-button').click();
    expect(brief(await tiles(page))).toEqual(['KeyA keydown', 50, 'KeyA keyup', 50, '2 mousedown', 50, '2 mouseup']);
    expect(await page.getByTestId('record-button').innerText()).toBe('继续录制');
    await page.getByTestId('sortable-action').nth(4).hover();
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: artifacts + 'macro-editor-chromium-zh.png' });
    expect(pageErrors).toEqual([]);
  });

  it('measures the delays with the standard delay off, starting from the record button click', async () => {
    const { page } = await openMacroTab();
    await newMacro(page, 'timed');
    await page.getByTestId('standard-delay-switch').click();
    // The page's own time stamps of the events the recorder sees, and of the clicks.
    await page.evaluate(() => {
      const w = window as unknown as { stamps: number[]; clicks: number[] };
      w.stamps = [];
      w.clicks = [];
      for (const type of ['keydown', 'keyup']) window.addEventListener(type, (e) => w.stamps.push(e.timeStamp), true);
      window.addEventListener('click', (e) => w.clicks.push(e.timeStamp), true);
    });
    await page.getByTestId('record-button').click();
    await page.keyboard.down('b');
    await page.waitForTimeout(120);
    await page.keyboard.up('b');
    await page.getByTestId('record-button').click();
    await page.waitForTimeout(150);
    await page.getByTestId('record-button').click();
    await page.waitForTimeout(80);
    await page.keyboard.down('c');
    await page.getByTestId('record-button').click();
    const { stamps, clicks } = await page.evaluate(() => {
      const w = window as unknown as { stamps: number[]; clicks: number[] };
      return { stamps: w.stamps, clicks: w.clicks };
    });
    const list = await tiles(page);
    expect(brief(list).filter((x) => typeof x === 'string')).toEqual(['KeyB keydown', 'KeyB keyup', 'KeyC keydown']);
    const delays = list.filter((t) => t.type === '2').map((t) => Number(t.delay));
    expect(delays[0]).toBe(Math.trunc(stamps[1] - stamps[0]));
    expect(delays[0]).toBeGreaterThanOrEqual(100);
    // The continued recording starts with the time since the click on the record button.
    expect(delays[1]).toBe(Math.trunc(stamps[2] - clicks[2]));
    expect(delays[1]).toBeGreaterThanOrEqual(60);
    expect(delays.every(Number.isInteger)).toBe(true);
  });
});

describe('macro editor', () => {
  it('clamps the delay fields and keeps the standard delay within bounds', async () => {
    const { page } = await openMacroTab();
    await newMacro(page, 'fields');
    const field = page.getByTestId('standard-delay-input');
    for (const [typed, kept] of [['0', '50'], ['16001', '50'], ['300', '300']]) {
      await field.fill(typed);
      expect(await field.inputValue()).toBe(kept);
    }
    await page.getByTestId('record-button').click();
    await page.keyboard.down('a');
    await page.keyboard.up('a');
    await page.getByTestId('record-button').click();
    expect(brief(await tiles(page))).toEqual(['KeyA keydown', 300, 'KeyA keyup']);

    await page.getByTestId('sortable-action').first().hover();
    await page.getByTestId('insert-after').first().click();
    await page.locator('[data-insert="time"]').first().click();
    const delay = page.getByTestId('delay-input');
    await delay.fill('0');
    expect(await delay.inputValue()).toBe('1');
    await delay.fill('20000');
    expect(await delay.inputValue()).toBe('16000');
    await delay.fill('');
    await delay.press('Tab');
    expect(brief(await tiles(page))).toEqual(['KeyA keydown', 50, 300, 'KeyA keyup']);
  });

  it('saves, edits and deletes, and the mouse holds exactly the list', { timeout: 300_000 }, async () => {
    const { page } = await openMacroTab();
    for (const [name, key] of [['first', 'a'], ['second', 'b']] as const) {
      await newMacro(page, name, name === 'first' ? 2 : 0);
      await page.getByTestId('record-button').click();
      await page.keyboard.down(key);
      await page.keyboard.up(key);
      await page.getByTestId('record-button').click();
      await save(page);
      await page.getByTestId('macro-exit').click();
      await page.getByTestId('macro-overlay').waitFor({ state: 'detached' });
    }
    expect(await page.getByTestId('macro-row-name').allInnerTexts()).toEqual(['first', 'second']);
    let stored = await storedMacros(page);
    expect(await decodedImage(page)).toEqual(expectedEvents(stored));

    // Edit the first: remove its release, change its type.
    await page.getByTestId('macro-edit').first().click();
    await page.getByTestId('macro-type-3').click();
    await page.getByTestId('sortable-action').last().hover();
    await page.getByTestId('remove-action').click();
    await save(page);
    stored = await storedMacros(page);
    expect(stored.map((m: { type: number; actions: unknown[] }) => [m.type, m.actions.length])).toEqual([[3, 2], [0, 3]]);
    expect(await decodedImage(page)).toEqual(expectedEvents(stored));
    await page.getByTestId('macro-exit').click();

    await page.getByTestId('macro-delete').first().click();
    await expect.poll(() => page.getByTestId('macro-row-name').allInnerTexts()).toEqual(['second']);
    stored = await storedMacros(page);
    await expect.poll(() => decodedImage(page)).toEqual(expectedEvents(stored));
  });

  it('says when the mouse did not take a save, and keeps the stored list', async () => {
    const { page } = await openMacroTab();
    await newMacro(page, 'kept');
    await save(page);
    await sim(page, (s) => s.setKnobs({ dropWrites: 1 }));
    await page.getByTestId('macro-type-0').click();
    await page.getByTestId('macro-save').click();
    await page.locator('#chakra-toast-manager-top').getByText('宏未能写入鼠标，保存失败').waitFor();
    expect((await storedMacros(page)).map((m: { type: number }) => m.type)).toEqual([2]);
  });

  it('asks before leaving after a change since the save, and never saves without a type', { timeout: 120_000 }, async () => {
    const { page } = await openMacroTab();
    await newMacro(page, 'exit');
    await save(page);
    await page.getByTestId('macro-exit').click();
    await page.getByTestId('macro-overlay').waitFor({ state: 'detached' });

    await page.getByTestId('macro-edit').first().click();
    await save(page);
    await page.getByTestId('macro-type-3').click();
    await page.getByTestId('macro-exit').click();
    await page.getByTestId('macro-exit-dialog').waitFor();
    await page.getByTestId('macro-direct-exit').click();
    await page.getByTestId('macro-overlay').waitFor({ state: 'detached' });
    expect((await storedMacros(page)).map((m: { type: number }) => m.type)).toEqual([2]);

    // A named macro without a type is not saved by the exit dialog.
    await page.getByTestId('new-macro').click();
    await page.getByTestId('macro-name-input').fill('untyped');
    await page.getByTestId('macro-name-input').press('Enter');
    await page.getByTestId('macro-exit').click();
    await page.getByTestId('macro-save-exit').click();
    await page.locator('#chakra-toast-manager-top').getByText('请选择要创建的宏类型').waitFor();
    await page.getByTestId('macro-type-card-2').waitFor();
    expect(await storedMacros(page)).toHaveLength(1);
  });
});

describe('what the mouse cannot hold', () => {
  const a = (action: string, id: string) => ({ id, type: 1, webCode: 'KeyA', action });
  const wait = (delay: number, id: string) => ({ id, type: 2, action: '', delay });

  it('stored macros with a too long delay or name, or none, do not block saving a new one', async () => {
    const seed = [
      { name: 'long wait', type: 0, actions: [a('keydown', '1'), wait(70000, '2'), a('keyup', '3')] },
      { name: '', type: 2, actions: [a('keydown', '4')] },
      { name: 'a name of twenty-five chars', type: 3, actions: [a('keydown', '5')] },
    ];
    const { page } = await openMacroTab({}, seed);
    expect(await page.getByTestId('macro-row-name').allInnerTexts()).toEqual(['long wait', '未命名', 'a name of twenty-fiv']);
    await newMacro(page, 'fresh');
    await save(page);
    expect(await page.locator('#chakra-toast-manager-top').getByText('宏未能写入鼠标，保存失败').count()).toBe(0);
    const image = await decodedImage(page);
    expect(image).toHaveLength(4);
    expect(image[0].map((event: number[]) => event[0])).toEqual([65535, 2]);
    expect((await storedMacros(page)).map((m: { name: string }) => m.name)).toEqual(['long wait', '未命名', 'a name of twenty-fiv', 'fresh']);
  });

  it('delays that add up beyond 65535 ms after one action are refused in the editor with their own message', async () => {
    const seed = [{ name: 'long', type: 0, actions: [a('keydown', '1'), ...[2, 3, 4, 5].map((n) => wait(16000, String(n))), a('keyup', '6')] }];
    const { page } = await openMacroTab({}, seed);
    await page.getByTestId('macro-edit').first().click();
    await page.getByTestId('sortable-action').first().hover();
    await page.getByTestId('insert-after').first().click();
    await page.locator('[data-insert="time"]').first().click();
    await page.getByTestId('delay-input').fill('16000');
    await page.getByTestId('delay-input').press('Enter');
    await page.getByTestId('macro-save').click();
    await page.locator('#chakra-toast-manager-top').getByText('延时过长：两个动作之间的延时合计不能超过 65535 毫秒').waitFor();
    expect(await page.locator('#chakra-toast-manager-top').getByText('宏未能写入鼠标，保存失败').count()).toBe(0);
    // Nothing was stored or sent, and the overlay keeps what was typed.
    expect(await storedMacros(page)).toEqual(seed);
    expect(await commandCount(page, 'cable', 0x0d)).toBe(0);
    expect(await page.getByTestId('macro-overlay').count()).toBe(1);
  });

  it('a deletion the mouse does not take says so, and the list keeps the macro as the mouse does', async () => {
    const seed = [
      { name: 'm0', type: 2, actions: [a('keydown', '1')] },
      { name: 'm1', type: 3, actions: [a('keyup', '2')] },
    ];
    const { page } = await openMacroTab({}, seed);
    const before = await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY);
    await sim(page, (s) => s.setKnobs({ failWrites: 1 }));
    await page.getByTestId('macro-delete').first().click();
    await page.locator('#chakra-toast-manager-top').getByText('鼠标未接受删除，宏仍保留').waitFor();
    expect(await page.getByTestId('macro-row-name').allInnerTexts()).toEqual(['m0', 'm1']);
    expect(await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY)).toBe(before);
    expect(await commandCount(page, 'cable', 0x09)).toBe(0);

    // Taken the next time.
    await page.getByTestId('macro-delete').first().click();
    await expect.poll(() => page.getByTestId('macro-row-name').allInnerTexts()).toEqual(['m1']);
    await expect.poll(() => decodedImage(page)).toEqual(expectedEvents([seed[1]]));
  });
});

describe('binding macros', () => {
  const seed = [
    { name: 'm0', type: 2, actions: [{ id: 'a', type: 1, webCode: 'KeyA', action: 'keydown' }] },
    { name: 'm1', type: 3, actions: [{ id: 'b', type: 1, webCode: 'KeyB', action: 'keydown' }] },
  ];

  it('binds by click and by drag, writing the image first while the mouse may hold another list', async () => {
    const { page } = await openMacroTab({}, seed);
    await page.getByTestId('macro-row').nth(1).click();
    await expect.poll(() => lastKeyWrite(page).then((frame) => containsRecord(frame, [0x70, 1, 0x00, 3]))).toBe(true);
    // The stored list had never been written in this session: the image went first.
    expect(await decodedImage(page)).toEqual(expectedEvents(seed));
    expect(await page.locator('[data-testid="key-box"][data-position="2"]').innerText()).toBe('m1');

    await clearLog(page);
    await page.getByTestId('macro-row').nth(0).dragTo(page.locator('[data-testid="key-box"][data-position="3"]'));
    await expect.poll(() => lastKeyWrite(page).then((frame) => containsRecord(frame, [0x70, 0, 0x00, 2]))).toBe(true);
    // Now the mouse holds the list: no image write this time.
    expect(await commandCount(page, 'cable', 0x0d)).toBe(0);
    expect(await page.locator('[data-testid="key-box"][data-position="3"]').innerText()).toBe('m0');
  });

  it.each([
    {
      name: 'refused: it says so, the macro stays, and the mouse gets its old image back',
      knobs: { failWrites: 1, faultCommand: 0x09 },
      toasts: ['鼠标未接受删除，宏仍保留'],
      rows: ['m0', 'm1'],
      binding: [0x70, 1, 0x00, 3],
      image: seed,
    },
    {
      name: 'landing late: it says so at first, then the macro goes and it says that',
      knobs: { slowWrites: 1, slowWriteMs: 2600, faultCommand: 0x09 },
      toasts: ['鼠标未接受删除，宏仍保留', '删除成功'],
      rows: ['m1'],
      binding: [0x70, 0, 0x00, 3],
      image: [seed[1]],
    },
  ])('a deletion whose key write is $name; the button plays the macro it shows', async ({ knobs, toasts, rows, binding, image }) => {
    const { page } = await openMacroTab({}, seed);
    await page.getByTestId('macro-row').nth(1).click();
    await expect.poll(() => lastKeyWrite(page).then((frame) => containsRecord(frame, [0x70, 1, 0x00, 3]))).toBe(true);
    await recordToasts(page);
    await sim(page, (s, k) => s.setKnobs(k), knobs);
    await page.getByTestId('macro-delete').first().click();
    await expect.poll(() => toastsSeen(page)).toEqual(toasts);
    await expect.poll(() => page.getByTestId('macro-row-name').allInnerTexts()).toEqual(rows);
    expect(await page.locator('[data-testid="key-box"][data-position="2"]').innerText()).toBe('m1');
    expect(await sim(page, (s) => s.mouse().state.bindings[2])).toEqual(binding);
    expect(await decodedImage(page)).toEqual(expectedEvents(image));
    expect((await storedMacros(page)).map((m: { name: string }) => m.name)).toEqual(rows);
  });

  it('disables the new-macro button at 32 macros and enables it after a deletion', async () => {
    const many = Array.from({ length: 32 }, (_, i) => ({ name: `m${i}`, type: 0, actions: [] }));
    const { page } = await openMacroTab({}, many);
    expect(await page.getByTestId('new-macro').isDisabled()).toBe(true);
    await page.getByTestId('macro-delete').last().click();
    await expect.poll(() => page.getByTestId('new-macro').isDisabled()).toBe(false);
  });
});
