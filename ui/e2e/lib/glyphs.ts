import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';

const toolDir = fileURLToPath(new URL('../../../scripts/glyph-check/', import.meta.url));

/** A font (base64) mapping every character of `text` to an empty glyph of zero advance. */
export function blankFont(text: string): string {
  return execFileSync(process.env.J7_PYTHON ?? '/usr/bin/python3', [`${toolDir}blank-font.py`, text], { encoding: 'utf8' });
}

export interface GlyphWidths {
  text: string;
  fontSize: number;
  /** The element's text as rendered. */
  label: number;
  /** The same text in the shipped font alone. */
  shipped: number;
  /** The same text without glyphs. */
  blank: number;
}

const measureScript = readFileSync(`${toolDir}measure.js`, 'utf8');

/** Measures the rendered text of the first element matching `selector` (see measure.js). */
export async function glyphWidths(page: Page, selector: string): Promise<GlyphWidths> {
  const text = await page.locator(selector).first().evaluate((element) => element.textContent ?? '');
  return page.evaluate(`(${measureScript})(${JSON.stringify({ selector, blankFont: blankFont(text) })})`) as Promise<GlyphWidths>;
}

export const hanCount = (text: string) => [...text].filter((char) => /\p{Script=Han}/u.test(char)).length;
