import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { sim } from './homeSim';
import { lastSettingsWrite, openSettingsTab, receiverOnly, recordToasts, setKnobs, settingsWrites, simStartBlock, storedBlock, toastsSeen } from './settingsTabs';

const suite = pageSuite();

const panel = (page: Page) => page.locator('[data-panel="mouseconfig"]');
const card = (page: Page, id: string) => panel(page).getByTestId(id);
const radios = (page: Page, id: string) =>
  card(page, id)
    .locator('label.chakra-radio')
    .evaluateAll((labels) => labels.map((l) => `${(l as HTMLElement).innerText}${l.querySelector('input')!.checked ? ' ●' : ''}`));
const neverSleep = (page: Page) => card(page, 'never-sleep').locator('input');
const lineCorrection = (page: Page) => card(page, 'sensor-card').locator('input[type="checkbox"]');
const writeCount = (page: Page, product: 'cable' | 'dongle' = 'cable') => settingsWrites(page, product).then((w) => w.length);

/** Drags the sleep slider's thumb to `minutes` (0 to 100) and lets go. */
async function slideSleepTo(page: Page, minutes: number) {
  const slider = card(page, 'sleep-slider');
  const box = (await slider.boundingBox())!;
  const thumb = (await slider.getByRole('slider').boundingBox())!;
  await page.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
  await page.mouse.down();
  const x = minutes <= 0 ? box.x - 40 : box.x + (box.width * minutes) / 100;
  await page.mouse.move(x, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
}

const sleepShown = (page: Page) => card(page, 'sleep-value').innerText();

describe('performance tab', () => {
  it('shows the block of the mouse', async () => {
    const { page, pageErrors } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => sleepShown(page)).toBe('10 分钟');
    expect(await neverSleep(page).isChecked()).toBe(false);
    expect(await radios(page, 'wheel-card')).toEqual(['正向 ●', '反向']);
    expect(await radios(page, 'wakeup-card')).toEqual(['按键唤醒 ●']);
    expect(await lineCorrection(page).isChecked()).toBe(false);
    expect(await panel(page).locator('select').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  it('sleep: a release writes its time; at 0 never-sleep is ticked and unticking writes 10', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => sleepShown(page)).toBe('10 分钟');

    await slideSleepTo(page, 40);
    await expect.poll(() => writeCount(page)).toBe(1);
    const minutes = Number((await sleepShown(page)).split(' ')[0]);
    expect(minutes).toBeGreaterThan(30);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, sleep_light: minutes });

    await slideSleepTo(page, 0);
    await expect.poll(() => writeCount(page)).toBe(2);
    expect(await neverSleep(page).isChecked()).toBe(true);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, sleep_light: 0 });

    await card(page, 'never-sleep').click();
    await expect.poll(() => writeCount(page)).toBe(3);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, sleep_light: 10 });
    expect(await sleepShown(page)).toBe('10 分钟');
    expect(await storedBlock(page)).toMatchObject({ sleep_light: 10 });
  });

  it('never-sleep after a release: ticking writes 0, unticking writes the released time', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => sleepShown(page)).toBe('10 分钟');
    await slideSleepTo(page, 25);
    await expect.poll(() => writeCount(page)).toBe(1);
    const released = (await lastSettingsWrite(page))!.sleep_light;

    await card(page, 'never-sleep').click();
    await expect.poll(() => writeCount(page)).toBe(2);
    expect((await lastSettingsWrite(page))!.sleep_light).toBe(0);
    await card(page, 'never-sleep').click();
    await expect.poll(() => writeCount(page)).toBe(3);
    expect((await lastSettingsWrite(page))!.sleep_light).toBe(released);
    expect(await sim(page, (s) => s.mouse().state.settings.sleepMinutes)).toBe(released);
  });

  it('over the cable only 1000 Hz is shown, selected, and choosing it writes nothing', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => radios(page, 'polling-card')).toEqual(['1000 ●']);
    await card(page, 'polling-card').locator('label.chakra-radio').click();
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
    expect(await settingsWrites(page)).toEqual([]);
  });

  it('through the receiver: four rates; 500 Hz writes report_rate 2 and every other byte as the mouse has it', async () => {
    const { page } = await openSettingsTab(suite, '性能设置', receiverOnly);
    await expect.poll(() => radios(page, 'polling-card')).toEqual(['125', '250', '500', '1000 ●']);
    await card(page, 'polling-card').getByText('500', { exact: true }).click();
    await expect.poll(() => writeCount(page, 'dongle')).toBe(1);
    expect(await lastSettingsWrite(page, 'dongle')).toEqual({ ...simStartBlock, report_rate: 2 });
    expect(await radios(page, 'polling-card')).toEqual(['125', '250', '500 ●', '1000']);
    expect(await storedBlock(page)).toMatchObject({ report_rate: 2 });
  });

  it('line correction flips only its own bit of sensor_flag', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await sim(page, (s) => {
      s.mouse().state.settings.sensor = 53;
      s.mouse().onStateChange();
    });
    await page.reload();
    await page.getByRole('tab', { name: '性能设置' }).click();
    await expect.poll(() => lineCorrection(page).isChecked()).toBe(true);

    await card(page, 'sensor-card').locator('.chakra-switch').click();
    await expect.poll(() => writeCount(page)).toBe(1);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, sensor_flag: 52 });
    expect(await lineCorrection(page).isChecked()).toBe(false);

    await card(page, 'sensor-card').locator('.chakra-switch').click();
    await expect.poll(() => writeCount(page)).toBe(2);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, sensor_flag: 53 });
    expect(await lineCorrection(page).isChecked()).toBe(true);
  });

  it('in English the switch still shows the block once the English table has arrived', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await sim(page, (s) => {
      s.mouse().state.settings.sensor = 53;
      s.mouse().onStateChange();
    });
    await page.evaluate(() => localStorage.setItem('language', 'en_US'));
    await page.reload();
    await page.getByRole('tab', { name: 'Performance' }).click();
    await expect.poll(() => card(page, 'sensor-card').innerText()).toContain('Line correction');
    expect(await lineCorrection(page).isChecked()).toBe(true);
    expect(await radios(page, 'wheel-card')).toEqual(['Normal ●', 'Reversed']);
  });

  it('a write after the mouse changed its DPI level and rate keeps them', async () => {
    const { page } = await openSettingsTab(suite, '性能设置', receiverOnly);
    await expect.poll(() => radios(page, 'polling-card')).toEqual(['125', '250', '500', '1000 ●']);
    await sim(page, (s) => s.mouse('dongle').sendDpiStatus(3, 1));
    await expect.poll(() => radios(page, 'polling-card')).toEqual(['125', '250 ●', '500', '1000']);
    expect(await settingsWrites(page, 'dongle')).toEqual([]);

    await card(page, 'wheel-card').getByText('反向').click();
    await expect.poll(() => writeCount(page, 'dongle')).toBe(1);
    expect(await lastSettingsWrite(page, 'dongle')).toEqual({ ...simStartBlock, scroll_flag: 1, dpi_index: 3, report_rate: 1 });
  });

  it('a write the mouse refuses gives the failure toast and the switch shows what the mouse holds', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => sleepShown(page)).toBe('10 分钟');
    await recordToasts(page);
    await setKnobs(page, { failWrites: 1 });
    await card(page, 'sensor-card').locator('.chakra-switch').click();
    // Recorded rather than polled: the toast is gone after 2 s, which a loaded machine can miss.
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
    expect(await lineCorrection(page).isChecked()).toBe(false);
    expect(await sim(page, (s) => s.mouse().state.settings.sensor)).toBe(0);

    // The next one reaches the mouse: shown, and no toast of its own.
    await card(page, 'sensor-card').locator('.chakra-switch').click();
    await expect.poll(() => sim(page, (s) => s.mouse().state.settings.sensor)).toBe(1);
    await expect.poll(() => lineCorrection(page).isChecked()).toBe(true);
    await page.waitForTimeout(300);
    expect(await toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
  });

  it('a sleep time the mouse refuses is not the one unticking never-sleep writes', async () => {
    const { page } = await openSettingsTab(suite, '性能设置');
    await expect.poll(() => sleepShown(page)).toBe('10 分钟');
    await slideSleepTo(page, 25);
    await expect.poll(() => writeCount(page)).toBe(1);
    const taken = (await lastSettingsWrite(page))!.sleep_light;
    await expect.poll(() => sim(page, (s) => s.mouse().state.settings.sleepMinutes)).toBe(taken);

    await recordToasts(page);
    await setKnobs(page, { failWrites: 1 });
    await slideSleepTo(page, 60);
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
    await expect.poll(() => sleepShown(page)).toBe(`${taken} 分钟`);

    await card(page, 'never-sleep').click();
    await expect.poll(() => writeCount(page)).toBe(3);
    expect((await lastSettingsWrite(page))!.sleep_light).toBe(0);
    await card(page, 'never-sleep').click();
    await expect.poll(() => writeCount(page)).toBe(4);
    // Unticking goes back to the time the mouse took, not to the refused one.
    expect((await lastSettingsWrite(page))!.sleep_light).toBe(taken);
    expect(await sleepShown(page)).toBe(`${taken} 分钟`);
    expect(await storedBlock(page)).toMatchObject({ sleep_light: taken });
  });;
});
