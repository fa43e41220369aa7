import { describe, expect, it } from 'vitest';
import type { Frame, Page } from 'playwright-core';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { watchPage } from './lib/browser';
import { pageSuite } from './lib/suite';
import { commandCount, commands, deviceFrameSettled, openWithSim, plugKeyboard, sim, simContext, type SimOptions, type SimPage } from './homeSim';

const suite = pageSuite();

async function open(route: string, options: SimOptions = {}) {
  const app = await openWithSim(suite.browser, suite.origin, route, options);
  suite.track(app);
  return app;
}

/** The reads that opening a mouse sends, and nothing else: the version, mode info, battery, keys, settings. */
const OPENING_READS = [0x04, 0x52, 0x30, 0x08, 0x0e];

/** Comes from the home page by a card click, so that going back has somewhere to go. */
async function openFromHome(options: SimOptions, cardName: string, beforeClick?: (page: Page) => Promise<unknown>) {
  const app = await open('/', options);
  await beforeClick?.(app.page);
  await app.page.getByTestId('device-card').filter({ hasText: cardName }).click({ timeout: 30_000 });
  await app.page.waitForURL((url) => url.pathname === '/detail', { timeout: 30_000 });
  await app.page.getByTestId('device-page').waitFor({ timeout: 30_000 });
  return app;
}

async function openingDone(target: Page | Frame, product: 'cable' | 'dongle') {
  await expect.poll(() => commandCount(target, product, 0x0e), { timeout: 30_000 }).toBe(1);
}

const pathOf = (page: Page) => new URL(page.url()).pathname;

describe('device page', () => {
  it.each([
    { product: 'cable', card: 'KORVELINE J7', options: {}, mode: 'wired', icon: '/svgs/mode_usb.svg', label: '有线连接' },
    {
      product: 'dongle',
      card: 'USB DONGLE',
      options: { cable: { connected: false }, dongle: { connected: true, granted: true } },
      mode: '2.4g',
      icon: '/svgs/mode_dongle.svg',
      label: '2.4G连接',
    },
  ] as const)('by $product: connects once and shows the header, sidebar, tabs and badge', async ({ product, card, options, mode, icon, label }) => {
    const { page, pageErrors } = await openFromHome(options, card);
    await openingDone(page, product);
    expect(new Set(await commands(page, product))).toEqual(new Set(OPENING_READS));
    for (const read of OPENING_READS) expect(await commandCount(page, product, read)).toBe(1);

    const header = page.getByTestId('device-header');
    await expect.poll(() => header.innerText()).toBe('我的设备');
    expect(await header.locator('img').evaluateAll((images) => images.map((i) => [i.getAttribute('src'), i.getAttribute('alt')]))).toEqual([
      ['/svgs/arrow-left.svg', 'back'],
      ['/logo.png', 'logo'],
    ]);
    expect(await page.getByTestId('sidebar-title').innerText()).toBe('J7');
    expect(await page.getByRole('tab').allInnerTexts()).toEqual(['按键设置', 'DPI设置', '性能设置', '其他设置']);
    // All four panels are in the page from the start; only the first is shown.
    expect(await page.locator('[data-panel]').count()).toBe(4);
    expect(await page.locator('[data-panel]:visible').evaluateAll((panels) => panels.map((p) => p.getAttribute('data-panel')))).toEqual(['mousekey']);
    expect(await page.locator('[data-panel="mousekey"] [data-view]').getAttribute('data-view')).toBe('SixButtonView');

    const badge = page.getByTestId('mode-badge');
    await expect.poll(() => badge.getAttribute('data-mode')).toBe(mode);
    expect(await badge.locator('img').getAttribute('src')).toBe(icon);
    expect(await badge.innerText()).toBe(label);

    const layout = await page.evaluate(() => {
      const box = (id: string) => document.querySelector(`[data-testid="${id}"]`)!.getBoundingClientRect();
      return { header: box('device-header').height, sidebar: box('device-sidebar').width, background: getComputedStyle(document.querySelector('[data-testid="device-page"]')!).backgroundColor };
    });
    expect(layout).toEqual({ header: 60, sidebar: 250, background: 'rgb(33, 26, 49)' });
    expect(pageErrors).toEqual([]);
  });

  it('selecting a tab marks it in the accent colour and animates its content in', async () => {
    const { page } = await openFromHome({}, 'KORVELINE J7');
    const dpiTab = page.getByRole('tab', { name: 'DPI设置' });
    await dpiTab.click();
    await expect.poll(() => dpiTab.evaluate((tab) => getComputedStyle(tab).color)).toBe('rgb(255, 80, 25)');
    expect(await page.getByRole('tab', { name: '按键设置' }).evaluate((tab) => getComputedStyle(tab).color)).toBe('rgb(255, 255, 255)');
    const content = page.locator('[data-panel="mousedpi"] [data-testid="tab-content"]');
    // Hidden when it mounted, it registers on its first selection and ends fully shown.
    await expect
      .poll(() => content.evaluate((el) => ({ visibility: getComputedStyle(el).visibility, opacity: getComputedStyle(el).opacity, transform: el.style.transform })), { timeout: 20_000 })
      .toEqual({ visibility: 'visible', opacity: '1', transform: '' });
    expect(await page.locator('[data-panel]').count()).toBe(4);
  });

  it('the header, sidebar and tab bar slide in and the back arrow returns home with the mouse left open', async () => {
    // Every inline transform the header and sidebar pass through; the route change keeps the document.
    const recordMoves = (page: Page) =>
      page.evaluate(() => {
        const moves: string[] = [];
        (window as unknown as { __moves: string[] }).__moves = moves;
        new MutationObserver((records) => {
          for (const record of records) {
            const element = record.target as HTMLElement;
            const id = element.getAttribute('data-testid');
            if (id === 'device-header' || id === 'device-sidebar') moves.push(`${id} ${element.style.transform}`);
          }
        }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['style'] });
      });
    const { page, consoleMessages } = await openFromHome({}, 'KORVELINE J7', recordMoves);
    await deviceFrameSettled(page);
    // They moved on the way, not only at the end of their entrance.
    const moves = await page.evaluate(() => (window as unknown as { __moves: string[] }).__moves);
    expect(moves.some((move) => /^device-header translateY\(-(?!60px)[\d.]+px\)$/.test(move))).toBe(true);
    expect(moves.some((move) => /^device-sidebar translateY\((?!100%)[\d.]+%\)$/.test(move))).toBe(true);
    await openingDone(page, 'cable');

    await page.getByTestId('back').click();
    await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
    await expect.poll(() => page.getByTestId('device-name').allInnerTexts(), { timeout: 20_000 }).toEqual(['KORVELINE J7']);
    expect(await sim(page, (s) => s.product('cable').config.opened)).toBe(true);
    // The exits of the registered elements were played.
    expect(consoleMessages.filter((m) => m.text.startsWith('退场动画 ')).length).toBeGreaterThan(0);
    expect(consoleMessages.some((m) => m.text.startsWith('退场动画失败:'))).toBe(false);
  });

  it('getBatteryAndWired answers while the device page is shown and is gone with it', async () => {
    const { page } = await openFromHome({}, 'KORVELINE J7');
    await openingDone(page, 'cable');
    await expect.poll(() => page.evaluate(() => window.getBatteryAndWired?.())).toMatchObject({ wired: 1, battery: 87 });
    await page.getByTestId('back').click();
    await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
    await expect.poll(() => page.getByTestId('device-name').allInnerTexts(), { timeout: 20_000 }).toEqual(['KORVELINE J7']);
    expect(await page.evaluate(() => typeof window.getBatteryAndWired)).toBe('undefined');
  });

  it('removing the connected mouse returns to the home page, once, without opening another mouse', async () => {
    // An earlier history entry shows whether the page goes back more than one step.
    const { page } = await open('/?earlier', { dongle: { connected: true, granted: true } });
    await page.goto(suite.origin + '/');
    await page.getByTestId('device-card').filter({ hasText: 'KORVELINE J7' }).click({ timeout: 30_000 });
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await openingDone(page, 'cable');
    // The mouse goes away with both its interfaces: two removals, one step back.
    await sim(page, (s) => s.disconnect('cable'));
    await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
    await expect.poll(() => page.getByTestId('device-name').allInnerTexts(), { timeout: 20_000 }).toEqual(['USB DONGLE']);
    // The count shows "loading" until the home page's debounced refresh has run.
    await expect.poll(() => page.getByTestId('device-count').innerText(), { timeout: 20_000 }).toBe('当前发现 1 个设备');
    // The page did not reach for the receiver on its way out.
    expect(await commandCount(page, 'dongle', 0x04)).toBe(0);
    expect(new URL(page.url()).search).toBe('');
  });

  it('unplugging or plugging another HID device keeps the page and the connection', async () => {
    const { page, consoleMessages } = await openFromHome({}, 'KORVELINE J7');
    await openingDone(page, 'cable');
    const connects = () => consoleMessages.filter((m) => m.text.startsWith('handleUSBConnect')).length;
    await plugKeyboard(page, true);
    await plugKeyboard(page, false);
    await plugKeyboard(page, true);
    // The second plug-in is handled after the removal, so the removal was seen by then.
    await expect.poll(connects).toBe(2);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(pathOf(page)).toBe('/detail');
    expect(await page.getByTestId('device-page').isVisible()).toBe(true);
    // A device arriving while the mouse is open does not open it again.
    expect(await commandCount(page, 'cable', 0x04)).toBe(1);
  });

  it('a mouse plugged in later is opened by the route\'s name, one attempt at a time', async () => {
    const { page } = await open('/detail?productName=USB%20DONGLE', { dongle: { connected: false, granted: true }, otherMouse: true });
    // Two mice are listed and neither is the receiver: the page says the mouse it names is not there.
    await page.waitForFunction(() => typeof window.getBatteryAndWired === 'function', undefined, { timeout: 30_000 });
    expect(await page.evaluate(() => window.getBatteryAndWired!())).toEqual({ battery: 100, wired: 1, charge: 0, online: 0 });
    await page.getByTestId('open-failure').waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('open-failure').getAttribute('data-kind')).toBe('gone');
    expect(await page.getByTestId('open-failure-device').innerText()).toBe('USB DONGLE');
    expect(await page.getByTestId('device-page').count()).toBe(0);

    // The receiver arrives (two interfaces, two events): it is the one the route names.
    await sim(page, (s) => s.connect('dongle'));
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await openingDone(page, 'dongle');
    expect(await page.getByTestId('mode-badge').getAttribute('data-mode')).toBe('2.4g');
    expect(await commandCount(page, 'dongle', 0x04)).toBe(1);
    expect(await commandCount(page, 'cable', 0x04)).toBe(0);
    const status = await page.evaluate(() => window.getBatteryAndWired!());
    expect(status.wired).toBe(0);
    expect(status.battery).toBeGreaterThan(0);
  });

  it('/detail without a name opens the first listed mouse once', async () => {
    const { page } = await open('/detail', { dongle: { connected: true, granted: true } });
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await openingDone(page, 'cable');
    expect(await commandCount(page, 'dongle', 0x04)).toBe(0);
    expect(await page.getByTestId('mode-badge').getAttribute('data-mode')).toBe('wired');
    expect(await page.evaluate(() => window.getBatteryAndWired!())).toMatchObject({ wired: 1 });
  });
});

describe('inside a parent frame', () => {
  const parentPage = (script: string, src: string) =>
    `<!doctype html><html><body><script>window.__messages = []; addEventListener('message', (e) => __messages.push(e.data)); ${script}</script>
      <iframe id="app" src="${src}" style="width:1500px;height:850px;border:0"></iframe></body></html>`;

  /** Serves one parent page on another loopback port: another origin, yet on the local network. */
  async function startParentServer(html: string) {
    const parent = createServer((_request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(html);
    });
    await new Promise<void>((resolve) => parent.listen(0, '127.0.0.1', resolve));
    const { port } = parent.address() as AddressInfo;
    return { url: `http://127.0.0.1:${port}/`, close: () => new Promise<void>((resolve) => parent.close(() => resolve())) };
  }

  async function openInFrame(parentUrl: string, options: SimOptions = {}, routedHtml?: string) {
    const context = await simContext(suite.browser, suite.origin, options);
    if (routedHtml) await context.route(parentUrl, (route) => route.fulfill({ contentType: 'text/html', body: routedHtml }));
    const page = await context.newPage();
    const app = { context, page, ...watchPage(page) };
    suite.track(app);
    await page.goto(parentUrl);
    const frame = await (await page.waitForSelector('#app')).contentFrame();
    return { ...app, frame: frame! };
  }

  it('the back action posts NAVIGATE_BACK to a parent of another origin and stays', async () => {
    const parent = await startParentServer(parentPage('', suite.origin + '/detail'));
    try {
      const { page, frame, pageErrors } = await openInFrame(parent.url);
      // The parent's deviceName cannot be read across origins: the first listed mouse is opened.
      await frame.getByTestId('device-page').waitFor({ timeout: 30_000 });
      await openingDone(frame, 'cable');
      await frame.getByTestId('back').click();
      await expect.poll(() => page.evaluate(() => (window as unknown as { __messages: unknown[] }).__messages)).toEqual([{ type: 'NAVIGATE_BACK' }]);
      expect(new URL(frame.url()).pathname).toBe('/detail');
      expect(await frame.getByTestId('device-page').count()).toBe(1);
      expect(pageErrors).toEqual([]);
    } finally {
      await parent.close();
    }
  });

  it('unplugging the mouse inside a frame asks the parent to go back and leaves its history alone', async () => {
    const parent = await startParentServer(parentPage('', suite.origin + '/detail'));
    try {
      const context = await simContext(suite.browser, suite.origin, {});
      const page = await context.newPage();
      suite.track({ context, page, ...watchPage(page) });
      // An earlier entry that the parent page would be taken back to.
      await page.goto(parent.url + '?earlier');
      await page.goto(parent.url);
      const frame = (await (await page.waitForSelector('#app')).contentFrame())!;
      await frame.getByTestId('device-page').waitFor({ timeout: 30_000 });
      await openingDone(frame, 'cable');
      await sim(frame, (s) => s.disconnect('cable'));
      await expect.poll(() => page.evaluate(() => (window as unknown as { __messages: unknown[] }).__messages)).toEqual([{ type: 'NAVIGATE_BACK' }]);
      expect(page.url()).toBe(parent.url);
    } finally {
      await parent.close();
    }
  });

  it('a same-origin parent names the mouse to open', async () => {
    const parentUrl = suite.origin + '/frame-parent.html';
    const { frame } = await openInFrame(parentUrl, { dongle: { connected: true, granted: true } }, parentPage("window.deviceName = 'USB DONGLE';", '/detail'));
    await frame.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await openingDone(frame, 'dongle');
    expect(await commandCount(frame, 'cable', 0x04)).toBe(0);
    expect(await frame.getByTestId('mode-badge').getAttribute('data-mode')).toBe('2.4g');
  });
});

declare global {
  interface Window {
    getBatteryAndWired?: () => Promise<{ battery: number; wired: number; charge: number; online: number }>;
  }
}
