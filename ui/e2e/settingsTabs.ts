/**
 * The device page's settings tabs against the simulated mouse: opening a tab, the settings
 * writes (0x0F frames) the mouse received, read by their data offsets, and the stored profiles.
 */
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import type { PageSuite } from './lib/suite';
import { commandCount, openWithSim, sim, type SimOptions } from './homeSim';

export type Product = 'cable' | 'dongle';

export const receiverOnly: SimOptions = { cable: { connected: false }, dongle: { connected: true, granted: true } };

/** Opens the device page on the first listed mouse, waits for its settings read, and shows one tab. */
export async function openSettingsTab(suite: PageSuite, tab: 'DPI设置' | '性能设置', options: SimOptions = {}) {
  const product: Product = options.dongle?.connected && options.cable?.connected === false ? 'dongle' : 'cable';
  const app = suite.track(await openWithSim(suite.browser, suite.origin, '/detail', options));
  await app.page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  await expect.poll(() => commandCount(app.page, product, 0x0e), { timeout: 30_000 }).toBe(1);
  await app.page.getByRole('tab', { name: tab }).click();
  // The panel's cards fade and grow in after the click: a drag measured during it misses its thumb.
  await expect.poll(() => entrancesOver(app.page, tab === 'DPI设置' ? 'mousedpi' : 'mouseconfig'), { timeout: 20_000 }).toBe(true);
  return { ...app, product };
}

/** Whether every entrance in the panel has ended: shown, with its inline transform and opacity gone. */
function entrancesOver(page: Page, panel: string): Promise<boolean> {
  return page.locator(`[data-panel="${panel}"]`).evaluate((root) => {
    const entering = [...root.querySelectorAll<HTMLElement>('*')].filter((el) => el.style.visibility !== '');
    return entering.length > 0 && entering.every((el) => el.style.visibility === 'visible' && !el.style.transform && !el.style.opacity);
  });
}

/** Data bytes (offset 0 = the command code) of every settings write the product received, oldest first. */
export function settingsWrites(page: Page, product: Product = 'cable'): Promise<number[][]> {
  return sim(page, (s, p: string) => s.log.sent(0x0f, p).map((e: { data: number[] }) => e.data), product);
}

/** The fields of one settings write, read straight from its bytes. */
export function decodeSettingsWrite(data: number[]) {
  return {
    head: data.slice(0, 9),
    report_rate: data[9] - 1,
    dpi_count: data[10],
    dpi_index: data[11] - 1,
    dpi: Array.from({ length: 6 }, (_, n) => data[12 + 2 * n] | (data[13 + 2 * n] << 8)),
    scroll_flag: data[47],
    lod_value: data[48],
    sensor_flag: data[49],
    key_respond: data[50],
    sleep_light: data[51],
    highspeed_mode: data[52],
    wake_and_move: data[53],
    unused: [...data.slice(24, 47), ...data.slice(54, 63)],
  };
}

/** What the simulated mouse holds at the start of every test, as a settings write carries it. */
export const simStartBlock = {
  head: [0x0f, 0xae, 0x0a, 0x2f, 0x01, 0x01, 0x01, 0x00, 0x00],
  report_rate: 3,
  dpi_count: 6,
  dpi_index: 1,
  dpi: [800, 1600, 2400, 3200, 6400, 12000],
  scroll_flag: 0,
  lod_value: 1,
  sensor_flag: 0,
  key_respond: 8,
  sleep_light: 10,
  highspeed_mode: 0,
  wake_and_move: 0,
  unused: new Array<number>(32).fill(0),
};

export async function lastSettingsWrite(page: Page, product: Product = 'cable') {
  const writes = await settingsWrites(page, product);
  return writes.length ? decodeSettingsWrite(writes[writes.length - 1]) : undefined;
}

/** The settings block stored in profile `index` of "mouse_profiles". */
export function storedBlock(page: Page, index = 0): Promise<Record<string, number> | undefined> {
  return page.evaluate((i) => JSON.parse(localStorage.getItem('mouse_profiles') ?? '[]')[i]?.defaultConfig, index);
}

/**
 * Keeps the text of every toast that appears from now on, so a short-lived one is not missed;
 * a toast updated in place (one toast per tab) counts once more with its new text.
 */
export function recordToasts(page: Page): Promise<void> {
  return page.evaluate(() => {
    const seen: string[] = [];
    const last = new WeakMap<Element, string>();
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    new MutationObserver(() => {
      for (const title of document.querySelectorAll('.chakra-alert__title')) {
        const text = (title as HTMLElement).innerText;
        if (last.get(title) !== text) seen.push(text);
        last.set(title, text);
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

/** Every toast text seen since `recordToasts`. */
export function toastsSeen(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);
}

/** Waits until the newest toast has slid in: its box is inside the window and stands still for two frames. */
export async function toastSettled(page: Page): Promise<void> {
  const toast = page.locator('.chakra-alert').last();
  await expect
    .poll(() =>
      toast.evaluate(
        (el) =>
          new Promise<boolean>((done) => {
            const top = el.getBoundingClientRect().top;
            requestAnimationFrame(() => requestAnimationFrame(() => done(top >= 0 && el.getBoundingClientRect().top === top)));
          }),
      ),
    )
    .toBe(true);
}

/** The texts of the toasts shown now. */
export function toastTexts(page: Page): Promise<string[]> {
  return page.locator('.chakra-alert').allInnerTexts();
}

export function setKnobs(page: Page, knobs: Record<string, unknown>, product: Product = 'cable'): Promise<void> {
  return sim(page, (s, [k, p]: [Record<string, unknown>, string]) => s.setKnobs(k, p), [knobs, product] as [Record<string, unknown>, string]);
}
