import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { openWithSim } from './homeSim';

const suite = pageSuite();

/** The device page with a second profile "Work", made through the create dialog. */
async function openWithSecondProfile(viewport?: { width: number; height: number }) {
  const { page } = suite.track(await openWithSim(suite.browser, suite.origin, '/detail?productName=KORVELINE%20J7', { viewport }));
  await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  await page.getByTestId('profile-create').click();
  await page.getByTestId('create-profile-dialog').getByTestId('profile-name-input').fill('Work');
  await page.getByTestId('create-profile-dialog').getByTestId('profile-dialog-ok').click();
  await expect.poll(() => page.getByTestId('profile-name').allInnerTexts()).toEqual(['板载配置', 'Work']);
  await page.getByTestId('create-profile-dialog').waitFor({ state: 'detached' });
  return page;
}

const centre = (box: { x: number; y: number; width: number; height: number }) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

/**
 * Points at the row's three dots, then moves in a straight line to the entry at a hand's pace
 * (small steps with a short rest each), so the pointer spends a while between icon and menu.
 * Says whether the menu opened below the dots or above them.
 */
async function moveToEntry(page: Page, row: number, action: string) {
  await page.mouse.move(0, 0);
  const icon = page.getByTestId('profile-menu').nth(row);
  await icon.hover();
  const entry = page.locator(`[data-testid="profile-menu-list"]:visible [data-action="${action}"]`);
  await entry.waitFor();
  // The menu grows in; its entries stand still only once it has.
  await expect.poll(() => entry.evaluate((el) => getComputedStyle(el.closest('[data-testid="profile-menu-list"]')!).opacity)).toBe('1');
  // On a loaded machine the menu may still be placed (flipped above a low window) after it has
  // grown in: the way is planned once it stands still.
  let entryBox = (await entry.boundingBox())!;
  await expect
    .poll(async () => {
      const now = (await entry.boundingBox())!;
      const still = now.x === entryBox.x && now.y === entryBox.y;
      entryBox = now;
      return still;
    })
    .toBe(true);
  const iconBox = (await icon.boundingBox())!;
  const from = centre(iconBox);
  // The entry's text, near its left end: the way there leaves the icon sideways.
  const to = { x: entryBox.x + 24, y: entryBox.y + entryBox.height / 2 };
  const steps = 24;
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await page.waitForTimeout(40);
  }
  await page.mouse.down();
  await page.mouse.up();
  return entryBox.y > iconBox.y ? 'below' : 'above';
}

describe('the profile row menu', () => {
  it.each([
    // The first entry of a menu under the row, the last of one above it (a window too low for
    // it below): the entry next to the dots, reached sideways.
    { action: 'rename', dialog: 'rename-profile-dialog', opens: 'below' },
    { action: 'delete', dialog: 'delete-profile-dialog', opens: 'above', viewport: { width: 1530, height: 400 } },
  ])('stays open while the pointer moves diagonally from the dots to $action ($opens), whose dialog then opens', async ({ action, dialog, opens, viewport }) => {
    const page = await openWithSecondProfile(viewport);
    expect(await moveToEntry(page, 1, action)).toBe(opens);
    await page.getByTestId(dialog).waitFor({ timeout: 5_000 });
  });
});
