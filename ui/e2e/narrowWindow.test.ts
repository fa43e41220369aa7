import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { openSettingsTab } from './settingsTabs';

const suite = pageSuite();

/**
 * How far right the user can bring an element into view: it must not lie beyond any ancestor
 * that clips its overflow, and the document must scroll far enough to show it.
 */
function reach(page: Page, name: string) {
  return page.getByRole('button', { name }).first().evaluate((element) => {
    const right = element.getBoundingClientRect().right + window.scrollX;
    let clippedAt = Infinity;
    for (let el = element.parentElement; el && el !== document.documentElement; el = el.parentElement) {
      if (getComputedStyle(el).overflowX !== 'visible') clippedAt = Math.min(clippedAt, el.getBoundingClientRect().right + window.scrollX);
    }
    const scrollable = document.scrollingElement!.scrollWidth;
    return { right, clippedAt, scrollable };
  });
}

describe('the device page in a window narrower than its layout', () => {
  // A 1024 x 600 screen, and a 1280-pixel-wide one (1920 x 1080 at 150 %), each less the window's frame.
  it.each([
    { width: 1016, height: 560 },
    { width: 1272, height: 680 },
  ])('lets the user scroll to the controls at its right edge ($width x $height)', async ({ width, height }) => {
    const { page } = await openSettingsTab(suite, 'DPI设置', { viewport: { width, height } });
    const { right, clippedAt, scrollable } = await reach(page, '恢复默认设置');
    expect(right, 'clipped by an ancestor').toBeLessThanOrEqual(clippedAt);
    expect(right, 'beyond what the document scrolls to').toBeLessThanOrEqual(scrollable);
  });
});
