import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { openApp, waitForLanguage, type OpenedApp } from './lib/app';

const suite = pageSuite();

async function open(route: string, options: Parameters<typeof openApp>[3] = {}) {
  const app = await openApp(suite.browser, suite.origin, route, options);
  suite.track(app);
  return app;
}

const ACCENT = 'rgb(255, 80, 25)';
const GRAY_800 = 'rgb(26, 32, 44)';

/** Adds markup to the page and returns computed style values of the element marked data-probe. */
function probe(page: Page, html: string, properties: string[], pseudo?: string) {
  return page.evaluate(
    ({ html, properties, pseudo }) => {
      const holder = document.createElement('div');
      holder.innerHTML = html;
      document.body.appendChild(holder);
      const style = getComputedStyle(holder.querySelector('[data-probe]')!, pseudo ?? null);
      const values = Object.fromEntries(properties.map((p) => [p, style.getPropertyValue(p)]));
      holder.remove();
      return values;
    },
    { html, properties, pseudo },
  );
}

describe('colour mode', () => {
  it.each(['/', '/detail'])('%s stays dark although "light" was stored', async (route) => {
    const { page, pageErrors } = await open(route, { localStorage: { 'chakra-ui-color-mode': 'light' } });
    await page.waitForFunction(() => document.documentElement.lang === 'zh', undefined, { timeout: 30_000 });
    const state = await page.evaluate(() => ({
      stored: localStorage.getItem('chakra-ui-color-mode'),
      theme: document.documentElement.dataset.theme,
      scheme: document.documentElement.style.colorScheme,
      body: document.body.className,
      background: getComputedStyle(document.body).backgroundColor,
      colour: getComputedStyle(document.body).color,
    }));
    expect(state.stored).toBe('dark');
    expect(state.theme).toBe('dark');
    expect(state.scheme).toBe('dark');
    expect(state.body).toContain('chakra-ui-dark');
    expect(state.body).not.toContain('chakra-ui-light');
    expect(state.background).toBe(GRAY_800);
    expect(state.colour).toBe('rgb(247, 250, 252)');
    expect(pageErrors).toEqual([]);
  });
});

describe('checked controls', () => {
  it.each([
    { control: 'checkbox', html: '<span class="chakra-checkbox__control" data-checked data-probe></span>' },
    { control: 'radio', html: '<span class="chakra-radio__control" data-checked data-probe></span>' },
  ])('a checked $control is the accent colour', async ({ html }) => {
    const { page } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    const style = await probe(page, html, ['background-color', 'border-top-color', 'border-left-color']);
    expect(style).toEqual({ 'background-color': ACCENT, 'border-top-color': ACCENT, 'border-left-color': ACCENT });
  });

  it('an unchecked checkbox or radio is framed in the accent colour, a checked radio has a white dot', async () => {
    const { page } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    for (const kind of ['checkbox', 'radio']) {
      const style = await probe(page, `<span class="chakra-${kind}__control" data-probe></span>`, ['border-top-color']);
      expect(style['border-top-color']).toBe(ACCENT);
    }
    const dot = await probe(page, '<span class="chakra-radio__control" data-checked data-probe></span>', ['background-color'], '::before');
    expect(dot['background-color']).toBe('rgb(255, 255, 255)');
  });

  it('a checked switch has the accent track and a white thumb', async () => {
    const { page } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    const track = await probe(page, '<span class="chakra-switch__track" data-checked data-probe></span>', ['background-color']);
    const thumb = await probe(page, '<span class="chakra-switch__thumb" data-probe></span>', ['background-color']);
    expect(track['background-color']).toBe(ACCENT);
    expect(thumb['background-color']).toBe('rgb(255, 255, 255)');
  });

  it("Chakra's default blue 500, which its widgets use when checked, is the accent", async () => {
    const { page } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    const blue500 = await page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--chakra-colors-blue-500').trim(),
    );
    expect(blue500.toUpperCase()).toBe('#FF5019');
  });
});

describe('style sheet', () => {
  it.each([
    { width: 1440, expected: '512px' },
    { width: 1441, expected: '600px' },
    { width: 1280, expected: '512px' },
  ])('a transition-btn is $expected wide in a $width px window', async ({ width, expected }) => {
    const { page } = await open('/', { viewport: { width, height: 800 } });
    await waitForLanguage(page, 'zh_CN', 'zh');
    const style = await probe(page, '<div class="transition-btn" data-probe></div>', ['width']);
    expect(style.width).toBe(expected);
  });

  it("keeps the UI classes and Tailwind's utilities ahead of Chakra's global rules (white borders, inherited colours)", async () => {
    const { page } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    const button = await page.evaluate(() => {
      const b = document.querySelector('button.primary-btn')!;
      const s = getComputedStyle(b);
      return { background: s.backgroundColor, colour: s.color, radius: s.borderTopLeftRadius };
    });
    expect(button).toEqual({ background: ACCENT, colour: 'rgb(255, 255, 255)', radius: '8px' });
    const plain = await probe(page, '<div style="border-style: solid; border-width: 1px" data-probe></div>', ['border-top-color']);
    expect(plain['border-top-color']).toBe('rgb(255, 255, 255)');
    const blue = await probe(page, '<span class="text-blue-1 border-line-2 border" data-probe></span>', ['color', 'border-top-color']);
    expect(blue).toEqual({ color: 'rgb(0, 102, 255)', 'border-top-color': 'rgb(215, 222, 227)' });
  });
});

describe('document and pictures', () => {
  it('the pre-rendered home page carries the frame and the Chinese texts before any script runs', async () => {
    const html = await (await fetch(suite.origin + '/')).text();
    expect(html).toMatch(/<html lang="en" data-theme="dark" translate="no"/);
    expect(html).toContain('<title>KORVELINE J7</title>');
    expect(html).toContain('<meta name="description" content="KORVELINE J7"/>');
    expect(html).toContain('<link rel="icon" href="/favicon.ico" type="image/x-icon" sizes="128x128"/>');
    expect(html).toContain('<body class="chakra-ui-dark">');
    expect(html).toContain('id="chakra-script"');
    expect(html).toContain('data-emotion="css');
    expect(html).toContain('简体中文');
    // The boot script must come before Chakra's colour-mode script.
    expect(html.indexOf("localStorage.setItem('chakra-ui-color-mode','dark')")).toBeLessThan(html.indexOf('id="chakra-script"'));
  });

  it('the header stands where it will stay from the first frame: the language button is laid out as after hydration', async () => {
    const button = '[data-testid="language-menu-button"]';
    const boxOf = (page: Page) => page.locator(button).evaluate((b) => b.getBoundingClientRect().toJSON());
    const before = await suite.browser.newContext({ viewport: { width: 1530, height: 865 }, javaScriptEnabled: false });
    try {
      const page = await before.newPage();
      await page.goto(suite.origin + '/');
      const preRendered = await boxOf(page);
      const { page: hydrated } = await open('/');
      await waitForLanguage(hydrated, 'zh_CN', 'zh');
      expect(preRendered).toEqual(await boxOf(hydrated));
    } finally {
      await before.close();
    }
  });

  it.each([
    { src: '/logo.png', width: 210, height: 40 },
    { src: '/favicon.ico', width: 128, height: 128 },
    { src: '/products/mouse_q5v.png', width: 707, height: 1373 },
    { src: '/svgs/arrow-left.svg', width: 20, height: 20 },
    { src: '/svgs/mode_usb.svg', width: 20, height: 20 },
    { src: '/svgs/mode_dongle.svg', width: 24, height: 24 },
    { src: '/svgs/icon_error.svg', width: 40, height: 40 },
  ])('$src loads at $width x $height', async ({ src, width, height }) => {
    const { page } = await open('/');
    const size = await page.evaluate(
      (url) =>
        new Promise<{ width: number; height: number }>((resolve, reject) => {
          const image = new Image();
          image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
          image.onerror = () => reject(new Error(`${url} failed to load`));
          image.src = url;
        }),
      src,
    );
    expect(size).toEqual({ width, height });
  });
});
