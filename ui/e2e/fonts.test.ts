// The UI brings its own glyphs: on a machine without a CJK font (and with one) every label is
// drawn from the font the export ships, which covers every character of the language tables.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { waitForLanguage } from './lib/app';
import { blankFont, glyphWidths, hanCount, type GlyphWidths } from './lib/glyphs';
import { deviceFrameSettled, openWithSim, simContext } from './homeSim';
import { FONT_WAIT_MS } from '../app/providers/fontsBootScript';
import de_DE from '../locales/de_DE';
import en_US from '../locales/en_US';
import es_ES from '../locales/es_ES';
import fr_FR from '../locales/fr_FR';
import ja_JP from '../locales/ja_JP';
import ko_KR from '../locales/ko_KR';
import pl_PL from '../locales/pl_PL';
import ru_RU from '../locales/ru_RU';
import zh_CN from '../locales/zh_CN';

const suite = pageSuite();
const artifacts = fileURLToPath(new URL('../../artifacts/fonts/', import.meta.url));
const FONT_FILES = [
  '/fonts/noto-sans-cjk-sc-400.woff2',
  '/fonts/noto-sans-cjk-sc-700.woff2',
  '/fonts/dejavu-sans-latin-ext-400.woff2',
  '/fonts/dejavu-sans-latin-ext-700.woff2',
];

type Language = 'zh_CN' | 'en_US';

async function openPage(route: '/' | '/detail', language: Language) {
  const app = suite.track(await openWithSim(suite.browser, suite.origin, '/', { localStorage: { language } }));
  await waitForLanguage(app.page, language, language === 'zh_CN' ? 'zh' : 'en');
  if (route === '/detail') {
    await app.page.getByTestId('device-card').first().click({ timeout: 30_000 });
    await app.page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await app.page.locator('[role="tab"]').first().waitFor({ timeout: 30_000 });
  }
  return app;
}

/** The label has glyphs, all of them from the shipped font. */
function expectDrawnFromShippedFont(widths: GlyphWidths) {
  expect(widths.blank, 'the blank font measures nothing').toBeLessThan(0.5);
  // Every Han character of Noto Sans CJK is one em wide; a missing one would add nothing.
  expect(widths.shipped).toBeGreaterThanOrEqual(widths.blank + 0.8 * widths.fontSize * Math.max(1, hanCount(widths.text)));
  expect(Math.abs(widths.label - widths.shipped), `"${widths.text}" ${JSON.stringify(widths)}`).toBeLessThanOrEqual(1);
}

/** The fonts the engine really used for the element's text (Chromium only). */
async function platformFonts(page: Page, selector: string) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  // A render between the look-up and the question can replace a node: then ask again.
  for (let attempt = 1; ; attempt++) {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    // The fonts of an element's own text nodes: ask for the element and everything inside it.
    const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector: `${selector}, ${selector} *` });
    const used = new Map<string, { familyName: string; isCustomFont: boolean }>();
    try {
      for (const nodeId of nodeIds) {
        const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
        for (const { familyName, isCustomFont } of fonts) used.set(`${familyName} ${isCustomFont}`, { familyName, isCustomFont });
      }
    } catch (error) {
      if (attempt < 5 && String(error).includes('Could not find node')) continue;
      throw error;
    }
    await cdp.detach();
    return [...used.values()];
  }
}

describe('the shipped font', () => {
  it.each([
    { route: '/', language: 'zh_CN', selector: '[data-testid="add-device"]', text: zh_CN.addDevice },
    { route: '/', language: 'zh_CN', selector: '[data-testid="device-count"]', text: '当前发现 1 个设备' },
    { route: '/detail', language: 'zh_CN', selector: '[data-testid="device-header"]', text: '我的设备' },
    { route: '/detail', language: 'zh_CN', selector: '[role="tab"]', text: zh_CN.keySetting },
    { route: '/', language: 'en_US', selector: '[data-testid="add-device"]', text: en_US.addDevice },
  ] as const)('draws $language "$text" ($selector) with its glyphs', async ({ route, language, selector, text }) => {
    const { page } = await openPage(route, language);
    await expect.poll(() => page.locator(selector).first().innerText()).toContain(text);
    expectDrawnFromShippedFont(await glyphWidths(page, selector));
    expect(await platformFonts(page, selector)).toEqual([{ familyName: 'Noto Sans CJK SC', isCustomFont: true }]);
  });

  it('has a glyph for every character of the nine language tables', async () => {
    const { page } = await openPage('/', 'zh_CN');
    const tables = [zh_CN, en_US, de_DE, es_ES, fr_FR, ja_JP, ko_KR, pl_PL, ru_RU];
    const chars = [...new Set(tables.flatMap((table) => Object.values(table).flatMap((value) => [...value])))].filter((c) => c.trim() !== '');
    const blank = blankFont(chars.join(''));
    // Each character alone in the shipped font, the blank font standing in for installed fonts.
    const missing = await page.evaluate(
      async ({ chars, blank }) => {
        document.fonts.add(await new FontFace('J7 Blank', `url(data:font/ttf;base64,${blank})`).load());
        await document.fonts.load("16px 'Microsoft YaHei'", chars.join(''));
        const spans = chars.map((char) => {
          const span = document.createElement('span');
          span.textContent = char;
          span.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:16px 'Microsoft YaHei','J7 Blank'";
          return document.body.appendChild(span);
        });
        const empty = spans.filter((span) => span.getBoundingClientRect().width < 1).map((span) => span.textContent);
        spans.forEach((span) => span.remove());
        return empty;
      },
      { chars, blank },
    );
    expect(chars.length).toBeGreaterThan(900);
    expect(missing).toEqual([]);
  });

  it('is served as WOFF2 and loaded by the page', async () => {
    const { page } = await openPage('/', 'zh_CN');
    for (const file of FONT_FILES) {
      const answer = await page.evaluate(async (url) => {
        const response = await fetch(url);
        const bytes = new Uint8Array(await response.arrayBuffer());
        return { status: response.status, type: response.headers.get('content-type'), magic: String.fromCharCode(...bytes.slice(0, 4)), size: bytes.length };
      }, file);
      expect(answer, file).toMatchObject({ status: 200, type: 'font/woff2', magic: 'wOF2' });
      expect(answer.size, file).toBeGreaterThan(1_000);
    }
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname));
    expect(loaded).toContain(FONT_FILES[0]);
  });

  it('a label whose font does not load is caught as not drawn from it', async () => {
    const context = await simContext(suite.browser, suite.origin, { localStorage: { language: 'zh_CN' } });
    suite.track({ context });
    const page = await context.newPage();
    await page.route('**/fonts/*.woff2', (route) => route.abort());
    await page.goto(suite.origin + '/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    const widths = await glyphWidths(page, '[data-testid="add-device"]');
    expect(() => expectDrawnFromShippedFont(widths)).toThrow();
  });

  it('screenshots: home and device page in Chinese and English', async () => {
    mkdirSync(artifacts, { recursive: true });
    for (const language of ['zh_CN', 'en_US'] as const) {
      for (const [route, name] of [['/', 'home'], ['/detail', 'device']] as const) {
        const { page } = await openPage(route, language);
        await page.evaluate(() => document.fonts.ready);
        // Taken once the page is as it is used: the home page's first refresh answered, the device
        // page's frame standing still.
        if (name === 'home') await page.locator('[data-testid="home-page"][data-answered]').waitFor();
        if (name === 'device') await deviceFrameSettled(page);
        await page.screenshot({ path: `${artifacts}chromium-${name}-${language}.png` });
      }
    }
  }, 240_000);
});

/** Records whether the page was parsed hidden, and the state of its two main faces once it showed itself. */
function watchReveal() {
  const seen = { hiddenAtParse: false, shown: false, facesWhenShown: [] as string[] };
  (window as unknown as { __reveal: typeof seen }).__reveal = seen;
  let pending = false;
  document.addEventListener('DOMContentLoaded', () => {
    seen.hiddenAtParse = document.documentElement.classList.contains('fonts-pending') && getComputedStyle(document.body).opacity === '0';
  });
  new MutationObserver(() => {
    const root = document.documentElement;
    if (!root || seen.shown) return;
    if (root.classList.contains('fonts-pending')) pending = true;
    else if (pending) {
      seen.shown = true;
      seen.facesWhenShown = [...document.fonts]
        .filter((face) => face.family.replace(/["']/g, '') === 'Microsoft YaHei' && face.unicodeRange === 'U+0-10FFFF')
        .map((face) => face.status);
    }
  }).observe(document, { attributes: true, attributeFilter: ['class'], subtree: true });
}

const reveal = (page: Page) =>
  page.evaluate(() => (window as unknown as { __reveal: { hiddenAtParse: boolean; shown: boolean; facesWhenShown: string[] } }).__reveal);
const bodyOpacity = (page: Page) => page.evaluate(() => getComputedStyle(document.body).opacity);

/** A page whose faces are answered by `answer`, with the page's timers under the test's control. */
async function pageWithFaces(answer: (route: Route) => unknown) {
  const context = await simContext(suite.browser, suite.origin, { localStorage: { language: 'zh_CN' } });
  suite.track({ context });
  await context.clock.install();
  await context.addInitScript(watchReveal);
  const page = await context.newPage();
  await page.route('**/fonts/*.woff2', answer);
  await page.goto(suite.origin + '/', { waitUntil: 'domcontentloaded' });
  return page;
}

describe('the first painted frame', () => {
  it('the page stays transparent while its faces are on their way and shows once they have loaded', async () => {
    const held: Route[] = [];
    const page = await pageWithFaces((route) => held.push(route));
    await expect.poll(() => held.length).toBeGreaterThan(0);
    expect(await reveal(page)).toMatchObject({ hiddenAtParse: true, shown: false });
    expect(await bodyOpacity(page)).toBe('0');

    for (const route of held.splice(0)) await route.continue();
    await page.unroute('**/fonts/*.woff2');
    await expect.poll(() => reveal(page)).toMatchObject({ shown: true, facesWhenShown: ['loaded', 'loaded'] });
    expect(await bodyOpacity(page)).toBe('1');
  });

  it('faces that fail to load do not hold the page back', async () => {
    const page = await pageWithFaces((route) => route.abort());
    await expect.poll(() => reveal(page)).toMatchObject({ shown: true });
    expect((await reveal(page)).facesWhenShown).toContain('error');
    expect(await bodyOpacity(page)).toBe('1');
  });

  it('faces that never arrive hold the page back for a moment only', async () => {
    const page = await pageWithFaces(() => new Promise<void>(() => {}));
    expect(await reveal(page)).toMatchObject({ hiddenAtParse: true, shown: false });
    await page.clock.runFor(FONT_WAIT_MS);
    await expect.poll(() => reveal(page)).toMatchObject({ shown: true, facesWhenShown: ['loading', 'loading'] });
    expect(await bodyOpacity(page)).toBe('1');
  });

  it('the two main faces load with the page, asked for before anything is painted', async () => {
    const app = await openPage('/', 'zh_CN');
    const timing = await app.page.evaluate((files) => {
      const paint = performance.getEntriesByName('first-paint')[0]?.startTime ?? Infinity;
      return files.map((file) => {
        const entry = performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname === file) as
          | PerformanceResourceTiming
          | undefined;
        return { file, initiator: entry?.initiatorType, beforePaint: entry ? entry.startTime < paint : false };
      });
    }, FONT_FILES.slice(0, 2));
    // A face asked for by the style sheet ("css") would load only once a text needs it.
    expect(timing).toEqual(FONT_FILES.slice(0, 2).map((file) => ({ file, initiator: 'link', beforePaint: true })));
  });
});
