import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { sim } from './homeSim';
import { lastSettingsWrite, openSettingsTab, recordToasts, setKnobs, settingsWrites, simStartBlock, storedBlock, toastTexts, toastsSeen } from './settingsTabs';

const suite = pageSuite();

const panel = (page: Page) => page.locator('[data-panel="mousedpi"]');
const levels = (page: Page) => panel(page).getByTestId('dpi-level');
const selectedField = (page: Page) => panel(page).locator('[data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]');

/** What the tab shows: every level's value and which one is selected. */
async function shown(page: Page) {
  const values = await panel(page).getByTestId('dpi-field').evaluateAll((fields) => fields.map((f) => Number((f as HTMLInputElement).value)));
  const selected = await levels(page).evaluateAll((columns) => columns.findIndex((c) => c.hasAttribute('data-selected')));
  return { values, selected };
}

/** Types into the selected level's field and leaves it, which commits it. */
async function commitField(page: Page, text: string) {
  const field = selectedField(page);
  await field.fill(text);
  await field.blur();
}

describe('DPI tab', () => {
  it('shows the mouse\'s levels with its level selected', async () => {
    const { page, pageErrors } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    expect(await panel(page).getByText('当前DPI').count()).toBe(1);
    expect(await panel(page).locator('select').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  it('commits clamp, sort and select as the table says; an empty or unreadable field sends nothing', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });

    // Each row commits into the level the previous row left selected.
    const table = [
      { text: '5000', values: [800, 2400, 3200, 5000, 6400, 12000], selected: 3, writes: 1 },
      { text: '0', values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, writes: 2 },
      { text: '-5', values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, writes: 3 },
      { text: '', values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, writes: 3 },
      { text: 'abc', values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, writes: 3 },
      { text: '20000', values: [800, 2400, 3200, 6400, 12000, 12000], selected: 4, writes: 4 },
      // Two equal values: the first level holding it is the selected one.
      { text: '2400', values: [800, 2400, 2400, 3200, 6400, 12000], selected: 1, writes: 5 },
    ];
    for (const row of table) {
      await commitField(page, row.text);
      await expect.poll(() => settingsWrites(page).then((w) => w.length), { timeout: 10_000 }).toBe(row.writes);
      await expect.poll(() => shown(page)).toEqual({ values: row.values, selected: row.selected });
      expect(await selectedField(page).inputValue(), row.text).toBe(String(row.values[row.selected]));
      // The write carries the levels and the selection; every other field is the mouse's own.
      expect(await lastSettingsWrite(page), row.text).toEqual({ ...simStartBlock, ...lastDpi(row) });
    }
    const mouse = await sim(page, (s) => s.mouse().state.settings);
    expect(mouse).toMatchObject({ dpi: [800, 2400, 2400, 3200, 6400, 12000], dpiIndex: 1, dpiCount: 6 });
    expect(await storedBlock(page)).toMatchObject({
      dpi_index: 1,
      dpi_count: 6,
      dpi1_value: 800,
      dpi2_value: 2400,
      dpi3_value: 2400,
      dpi4_value: 3200,
      dpi5_value: 6400,
      dpi6_value: 12000,
      sleep_light: 10,
    });
  });

  it('the slider commits on release and picking a level writes its index', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await levels(page).nth(4).locator('label').click();
    await expect.poll(() => lastSettingsWrite(page)).toEqual({ ...simStartBlock, dpi_index: 4 });

    // Dragged past the right end of the track and let go: the top of the range is committed.
    const track = panel(page).getByTestId('dpi-slider');
    const box = (await track.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => lastSettingsWrite(page)).toEqual({ ...simStartBlock, dpi_index: 4, dpi: [800, 1600, 2400, 3200, 12000, 12000] });
    expect((await settingsWrites(page)).length).toBe(2);
    expect(await selectedField(page).inputValue()).toBe('12000');
  });

  it('Enter commits the field, and leaving it then writes the same block once more', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    const field = selectedField(page);
    await field.fill('1700');
    await field.press('Enter');
    await expect.poll(() => settingsWrites(page).then((w) => w.length)).toBe(1);
    await field.blur();
    await expect.poll(() => settingsWrites(page).then((w) => w.length)).toBe(2);
    const [first, second] = await settingsWrites(page);
    expect(second).toEqual(first);
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, dpi: [800, 1700, 2400, 3200, 6400, 12000] });
  });

  it('restore writes the model\'s levels, count and selection in its colours', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await sim(page, (s) => {
      Object.assign(s.mouse().state.settings, { dpiCount: 4, dpiIndex: 3, dpi: [400, 900, 1800, 3600, 7200, 10000] });
      s.mouse().onStateChange();
    });
    // The mouse's levels are read when the page opens; reload to take the changed ones.
    await page.reload();
    await page.getByRole('tab', { name: 'DPI设置' }).click();
    await expect.poll(() => shown(page)).toEqual({ values: [400, 900, 1800, 3600], selected: 3 });

    await panel(page).getByTestId('dpi-restore').click();
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    expect(await lastSettingsWrite(page)).toEqual({ ...simStartBlock, dpi_count: 6, dpi_index: 1, dpi: [800, 1600, 2400, 3200, 6400, 12000] });
    // Each level in its model colour: its box's tint (its value's text is lightened where the colour is too dark to read).
    const tints = await panel(page)
      .getByTestId('dpi-field')
      .evaluateAll((fields) => fields.map((f) => getComputedStyle(f.parentElement!).backgroundColor));
    const tint = (rgb: string) => `rgba(${rgb}, 0.1)`;
    expect(tints).toEqual(['255, 0, 0', '0, 255, 0', '0, 0, 255', '128, 0, 128', '255, 255, 0', '0, 255, 255'].map(tint));
    expect(await storedBlock(page)).toMatchObject({ dpi_count: 6, dpi_index: 1, dpi5_value: 6400 });
  });

  it('the DPI button on the mouse moves the selection and nothing is written', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await sim(page, (s) => s.mouse().pressDpiButton());
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 2 });
    expect(await selectedField(page).inputValue()).toBe('2400');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
    expect(await settingsWrites(page)).toEqual([]);
  });

  it('a write the mouse refuses gives the failure toast and the screen shows what the mouse holds', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await recordToasts(page);
    await setKnobs(page, { failWrites: 1 });
    await commitField(page, '5000');
    // Recorded rather than polled: the toast is gone after 2 s, which a loaded machine can miss.
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    expect(await sim(page, (s) => s.mouse().state.settings.dpi)).toEqual([800, 1600, 2400, 3200, 6400, 12000]);

    // The next one reaches the mouse: shown, and no toast of its own.
    await commitField(page, '5000');
    await expect.poll(() => sim(page, (s) => s.mouse().state.settings.dpi)).toEqual([800, 2400, 3200, 5000, 6400, 12000]);
    await expect.poll(() => shown(page)).toEqual({ values: [800, 2400, 3200, 5000, 6400, 12000], selected: 3 });
    await page.waitForTimeout(300);
    expect(await toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
  });

  it('select and commit leave the number of levels as the mouse has it, and show no toast', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    // A count beyond the six levels shown: only a restore may change it.
    await sim(page, (s) => {
      Object.assign(s.mouse().state.settings, { dpiCount: 7 });
      s.mouse().onStateChange();
    });
    await page.reload();
    await page.getByRole('tab', { name: 'DPI设置' }).click();
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await recordToasts(page);
    await sim(page, (s) => s.log.clear());

    await levels(page).nth(4).locator('label').click();
    await expect.poll(() => settingsWrites(page).then((w) => w.length)).toBe(1);
    await commitField(page, '7000');
    await expect.poll(() => settingsWrites(page).then((w) => w.length)).toBe(2);
    const writes = await settingsWrites(page);
    expect(writes.map((w) => w[10])).toEqual([7, 7]);
    expect(await sim(page, (s) => s.mouse().state.settings.dpiCount)).toBe(7);
    expect(await storedBlock(page)).toMatchObject({ dpi_count: 7, dpi5_value: 7000 });
    await page.waitForTimeout(300);
    expect(await toastsSeen(page)).toEqual([]);

    await panel(page).getByTestId('dpi-restore').click();
    await expect.poll(() => settingsWrites(page).then((w) => w.length)).toBe(3);
    expect((await settingsWrites(page))[2][10]).toBe(6);
  });

  it('a write whose send settles after the bound but lands ends shown and stored as the mouse holds it', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await recordToasts(page);
    await setKnobs(page, { slowWrites: 1, slowWriteMs: 3000 });
    await levels(page).nth(4).locator('label').click();
    // Past the bound it counts as not taken; once the send settles the mouse's word stands.
    await expect.poll(() => toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改']);
    expect(await sim(page, (s) => s.mouse().state.settings.dpiIndex)).toBe(4);
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 4 });
    await expect.poll(() => storedBlock(page)).toMatchObject({ dpi_index: 4 });
  });

  it('a write that lands after its failure toast has gone is told as set after all', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    await recordToasts(page);
    await setKnobs(page, { slowWrites: 1, slowWriteMs: 5000 });
    await levels(page).nth(4).locator('label').click();
    await expect.poll(() => toastTexts(page)).toEqual(['设置失败：鼠标未接受此更改']);
    await expect.poll(() => shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 1 });
    // The user closes the failure toast before the mouse's late word comes.
    await page.locator('.chakra-alert [aria-label="Close"]').click();
    await expect.poll(() => toastTexts(page)).toEqual([]);
    await expect.poll(() => toastTexts(page)).toEqual(['设置已生效：鼠标稍后接受了此更改']);
    expect(await shown(page)).toEqual({ values: [800, 1600, 2400, 3200, 6400, 12000], selected: 4 });
    expect(await storedBlock(page)).toMatchObject({ dpi_index: 4 });
    expect(await sim(page, (s) => s.mouse().state.settings.dpiIndex)).toBe(4);
    expect(await toastsSeen(page)).toEqual(['设置失败：鼠标未接受此更改', '设置已生效：鼠标稍后接受了此更改']);
  });
});

/** The DPI part of a write after a table row. */
function lastDpi(row: { values: number[]; selected: number }) {
  return { dpi: row.values, dpi_index: row.selected, dpi_count: 6 };
}
