import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { openSettingsTab } from './settingsTabs';

const suite = pageSuite();

type Rgb = [number, number, number];

function parseRgb(css: string): Rgb {
  const match = css.match(/rgba?\((\d+), (\d+), (\d+)/);
  if (!match) throw new Error(`not an rgb colour: ${css}`);
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

/** A computed rgba() background laid over an opaque colour, as the screen shows it. */
function composite(css: string, under: Rgb): Rgb {
  const alpha = Number(css.match(/rgba\([^)]*, ([\d.]+)\)/)?.[1] ?? 1);
  const fill = parseRgb(css);
  return fill.map((c, i) => Math.round(c * alpha + under[i] * (1 - alpha))) as Rgb;
}

function parseHex(hex: string): Rgb {
  const digits = hex.replace('#', '');
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as Rgb;
}

/** WCAG 2 relative luminance and contrast ratio, written out here rather than taken from the code under test. */
function luminance([r, g, b]: Rgb): number {
  const linear = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
function contrast(a: Rgb, b: Rgb): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** The hue in degrees; the label keeps its level's hue, only lighter. */
function hue([r, g, b]: Rgb): number {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  if (max === min) return 0;
  const d = max - min;
  const h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return (h * 60 + 360) % 360;
}

/** What the selected level's column shows: the label's colour, the first opaque background behind it, the box's frame. */
function selectedColumn(page: Page) {
  return page.locator('[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected]').evaluate((column) => {
    const label = [...column.querySelectorAll('*')].find((el) => el.childElementCount === 0 && el.textContent === '当前DPI');
    if (!label) return null;
    let behind = 'rgba(0, 0, 0, 0)';
    for (let el: Element | null = label; el && /rgba\(.*, 0\)$|transparent/.test(behind); el = el.parentElement) {
      behind = getComputedStyle(el).backgroundColor;
    }
    const frame = column.querySelector('[data-testid="dpi-field"]')?.parentElement;
    return { label: getComputedStyle(label).color, behind, frame: frame ? getComputedStyle(frame).borderTopColor : '' };
  });
}

describe('the texts of the DPI levels', () => {
  it('reads at 4.5:1 or more on every level of the model, in its level\'s hue', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    const levels = page.locator('[data-panel="mousedpi"] [data-testid="dpi-level"]');
    await expect.poll(() => levels.count()).toBe(6);
    // The model's six level colours, in position order.
    const colours = ['#ff0000', '#00ff00', '#0000ff', '#800080', '#ffff00', '#00ffff'];
    for (const [position, colour] of colours.entries()) {
      await levels.nth(position).locator('label').click();
      await expect.poll(() => levels.evaluateAll((columns) => columns.findIndex((c) => c.hasAttribute('data-selected')))).toBe(position);
      const shown = await selectedColumn(page);
      expect(shown, `level ${position}`).not.toBeNull();
      const label = parseRgb(shown!.label);
      const behind = parseRgb(shown!.behind);
      expect(behind, 'the tab\'s dark background').toEqual(parseHex('#211a31'));
      expect(contrast(label, behind), `level ${position} (${colour}) shows ${shown!.label}`).toBeGreaterThanOrEqual(4.5);
      // The level is still marked in its own colour: the label's hue and the box's frame.
      expect(Math.abs(hue(label) - hue(parseHex(colour))), `level ${position} hue`).toBeLessThanOrEqual(3);
      expect(parseRgb(shown!.frame), `level ${position} frame`).toEqual(parseHex(colour));
    }
  });

  it('shows every level\'s value at 4.5:1 or more on its tinted box', async () => {
    const { page } = await openSettingsTab(suite, 'DPI设置');
    const fields = page.locator('[data-panel="mousedpi"] [data-testid="dpi-field"]');
    await expect.poll(() => fields.count()).toBe(6);
    const shown = await fields.evaluateAll((inputs) =>
      inputs.map((input) => ({ text: getComputedStyle(input).color, box: getComputedStyle(input.parentElement!).backgroundColor })),
    );
    for (const [position, { text, box }] of shown.entries()) {
      const behind = composite(box, parseHex('#211a31'));
      expect(contrast(parseRgb(text), behind), `level ${position} value in ${text} on ${box}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});
