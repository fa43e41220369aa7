import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { watchPage } from './lib/browser';
import { pageSuite } from './lib/suite';
import { waitForLanguage } from './lib/app';
import { openWithSim, refreshCount, sim, simContext, type SimOptions, type SimPage } from './homeSim';

const suite = pageSuite();

async function openHome(options: SimOptions = {}) {
  const app = await openWithSim(suite.browser, suite.origin, '/', options);
  suite.track(app);
  await waitForLanguage(app.page, 'zh_CN', 'zh');
  return app;
}

const cards = (page: Page) => page.getByTestId('device-card');
const cardNames = (page: Page) => page.getByTestId('device-name').allInnerTexts();
const countLine = (page: Page) => page.getByTestId('device-count').innerText();

/** The first-show refresh and the one 300 ms later have both finished. */
async function settled(app: SimPage) {
  await expect.poll(() => refreshCount(app.consoleMessages), { timeout: 20_000 }).toBeGreaterThanOrEqual(2);
  await expect.poll(() => countLine(app.page)).toMatch(/^当前发现 \d+ 个设备$/);
}

describe('device list', () => {
  it.each([
    { granted: 0, options: { cable: { granted: false } }, names: [] },
    { granted: 1, options: {}, names: ['KORVELINE J7'] },
    { granted: 2, options: { dongle: { connected: true, granted: true } }, names: ['KORVELINE J7', 'USB DONGLE'] },
  ] as { granted: number; options: SimOptions; names: string[] }[])(
    '$granted granted mice give $granted cards and the count',
    async ({ granted, options, names }) => {
      const app = await openHome(options);
      await settled(app);
      await expect.poll(() => cardNames(app.page)).toEqual(names);
      expect(await countLine(app.page)).toBe(`当前发现 ${granted} 个设备`);
      const pictures = await app.page.locator('[data-testid="device-card"] img').evaluateAll((images) =>
        images.map((image) => [image.getAttribute('src'), image.getAttribute('alt')]),
      );
      expect(pictures).toEqual(names.map(() => ['/products/mouse_q5v.png', '设备图片']));
      // With nothing granted the refresh asks the chooser, which the engine refuses without a gesture.
      expect(await sim(app.page, (s) => s.hid.chooserRequests.length)).toBe(granted === 0 ? 2 : 0);
      expect(app.pageErrors).toEqual([]);
    },
  );

  it('the receiver\'s card opens the device page for "USB DONGLE"', async () => {
    const app = await openHome({ cable: { connected: false }, dongle: { connected: true, granted: true } });
    await expect.poll(() => cardNames(app.page)).toEqual(['USB DONGLE']);
    await cards(app.page).first().click();
    await app.page.waitForURL((url) => url.pathname === '/detail', { timeout: 30_000 });
    expect(new URL(app.page.url()).search).toBe('?productName=USB%20DONGLE');
  });

  it('a burst of plug events gives exactly one refresh', async () => {
    const app = await openHome({ dongle: { connected: false, granted: true } });
    await settled(app);
    const before = refreshCount(app.consoleMessages);
    // Each plug reaches the page twice per interface (engine and monitor): twelve events in all.
    await sim(app.page, (s) => {
      s.connect('dongle');
      s.disconnect('dongle');
      s.connect('dongle');
    });
    await expect.poll(() => cardNames(app.page)).toEqual(['KORVELINE J7', 'USB DONGLE']);
    expect(refreshCount(app.consoleMessages)).toBe(before + 1);
    // Well past the debounce, no second refresh follows.
    await app.page.waitForTimeout(1000);
    expect(refreshCount(app.consoleMessages)).toBe(before + 1);
  });

  it('an older refresh that finishes late does not overwrite a newer list', async () => {
    const context = await simContext(suite.browser, suite.origin, { dongle: { connected: false, granted: true } });
    // The very first device query of the page answers only when the test releases it.
    await context.addInitScript(() => {
      const w = window as unknown as { __j7sim: any; __stale?: { pending: boolean; release?: () => void } };
      const hid = w.__j7sim.hid;
      const getDevices = hid.getDevices.bind(hid);
      let calls = 0;
      w.__stale = { pending: false };
      hid.getDevices = async () => {
        const list = await getDevices();
        if (++calls === 1) {
          w.__stale!.pending = true;
          await new Promise<void>((resolve) => (w.__stale!.release = resolve));
        }
        return list;
      };
    });
    const page = await context.newPage();
    const app = { context, page, ...watchPage(page) };
    suite.track(app);
    await page.goto(suite.origin + '/');
    await page.waitForFunction(() => (window as unknown as { __stale?: { pending: boolean } }).__stale?.pending === true);

    await sim(page, (s) => s.connect('dongle'));
    await expect.poll(() => cardNames(page), { timeout: 20_000 }).toEqual(['KORVELINE J7', 'USB DONGLE']);
    const lists = () => app.consoleMessages.filter((m) => m.text.startsWith('deviceList')).length;
    const listsBefore = lists();

    // The held first query now answers with the list from before the plug.
    await page.evaluate(() => (window as unknown as { __stale: { release(): void } }).__stale.release());
    await expect.poll(lists).toBe(listsBefore + 1);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await cardNames(page)).toEqual(['KORVELINE J7', 'USB DONGLE']);
    expect(await countLine(page)).toBe('当前发现 2 个设备');
  });
});

describe('language', () => {
  it('switching the language changes the texts and closes the menu without refreshing the list', async () => {
    const app = await openHome();
    await settled(app);
    const before = refreshCount(app.consoleMessages);
    await app.page.locator('button[aria-haspopup="menu"]').click();
    await app.page.getByRole('menuitemradio', { name: 'English' }).click();
    await waitForLanguage(app.page, 'en_US', 'en');
    await expect.poll(() => countLine(app.page)).toBe('Found 1 devices');
    expect(await app.page.getByTestId('add-device').innerText()).toBe('Add new device');
    expect(await app.page.getByTestId('browser-tip').innerText()).toBe('Only supports Chrome and Edge browsers');
    expect(await app.page.getByRole('menu').count()).toBe(0);
    expect(await app.page.locator('button[aria-haspopup="menu"]').innerText()).toBe('English');
    expect(await cardNames(app.page)).toEqual(['KORVELINE J7']);
    expect(refreshCount(app.consoleMessages)).toBe(before);
  });
});

describe('background', () => {
  it('fills the window with a drawn canvas behind the content and refits it on resize', async () => {
    const app = await openHome();
    const canvas = app.page.getByTestId('particle-background');
    const measure = () =>
      canvas.evaluate((el: HTMLCanvasElement) => {
        const ratio = window.devicePixelRatio || 1;
        const pixel = el.getContext('2d')!.getImageData(0, 0, 1, 1).data;
        return { width: el.width / ratio, height: el.height / ratio, css: [el.style.width, el.style.height], painted: pixel[3] > 0 };
      });
    await expect.poll(measure).toEqual({ width: 1530, height: 865, css: ['1530px', '865px'], painted: true });
    await app.page.setViewportSize({ width: 1280, height: 720 });
    await expect.poll(measure).toEqual({ width: 1280, height: 720, css: ['1280px', '720px'], painted: true });
    // The cards stay clickable above it.
    expect(await app.page.getByTestId('device-card').first().evaluate((card) => {
      const box = card.getBoundingClientRect();
      return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)?.closest('[data-testid="device-card"]') === card;
    })).toBe(true);
  });
});

describe('add device', () => {
  it('a device picked in the chooser is listed at once', async () => {
    const app = await openHome({ dongle: { connected: true, granted: false } });
    await settled(app);
    expect(await cardNames(app.page)).toEqual(['KORVELINE J7']);
    await sim(app.page, (s) => s.chooseNext('dongle'));
    await app.page.getByTestId('add-device').click();
    await expect.poll(() => cardNames(app.page)).toEqual(['KORVELINE J7', 'USB DONGLE']);
    expect(await sim(app.page, (s) => s.hid.chooserRequests)).toEqual([[{ usagePage: 0xff01, usage: 0x10 }]]);
    expect(await countLine(app.page)).toBe('当前发现 2 个设备');
  });

  it('closing the chooser without a choice changes nothing', async () => {
    const app = await openHome({ dongle: { connected: true, granted: false } });
    await settled(app);
    const before = refreshCount(app.consoleMessages);
    await sim(app.page, (s) => s.chooseNext('cancel'));
    await app.page.getByTestId('add-device').click();
    await expect.poll(() => sim(app.page, (s) => s.hid.chooserRequests.length)).toBe(1);
    await expect.poll(() => app.page.getByTestId('add-device').isEnabled()).toBe(true);
    expect(await app.page.getByTestId('add-device').innerText()).toBe('添加新设备');
    expect(await cardNames(app.page)).toEqual(['KORVELINE J7']);
    expect(refreshCount(app.consoleMessages)).toBe(before);
    expect(app.pageErrors).toEqual([]);
  });

  it('a refused chooser is logged and leaves the list', async () => {
    const app = await openHome();
    await settled(app);
    await sim(app.page, (s) => s.chooseNext('no-gesture'));
    await app.page.getByTestId('add-device').click();
    await expect.poll(() => app.consoleMessages.some((m) => m.text.startsWith('设备授权失败:'))).toBe(true);
    expect(await cardNames(app.page)).toEqual(['KORVELINE J7']);
  });
});

describe('where the page runs', () => {
  it.each([
    { where: 'a plain browser', options: {}, button: true, tip: true },
    { where: 'the desktop host', options: { host: 'stub' }, button: true, tip: false },
    { where: 'Electron', options: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120 Electron/28.0.0' }, button: false, tip: false },
  ] as { where: string; options: SimOptions; button: boolean; tip: boolean }[])(
    'in $where',
    async ({ options, button, tip }) => {
      const app = await openHome(options);
      await expect.poll(() => cardNames(app.page)).toEqual(['KORVELINE J7']);
      await expect.poll(() => app.page.getByTestId('browser-tip').count()).toBe(tip ? 1 : 0);
      expect(await app.page.getByTestId('add-device').count()).toBe(button ? 1 : 0);
      expect(await app.page.getByTestId('device-count').count()).toBe(button ? 1 : 0);
    },
  );
});

describe('before the page has run', () => {
  it.each([
    { where: 'the desktop host', options: { host: 'stub' }, tipEver: false },
    { where: 'a plain browser', options: {}, tipEver: true },
  ] as { where: string; options: SimOptions; tipEver: boolean }[])(
    'in $where: the tip only where it belongs, and no count before the first device query answered',
    async ({ options, tipEver }) => {
      const context = await simContext(suite.browser, suite.origin, options);
      await context.addInitScript(() => {
        const w = window as unknown as { __j7sim: any; __seen: { tip: boolean; counts: string[]; answeredAt: number } };
        const seen = (w.__seen = { tip: false as boolean, counts: [] as string[], answeredAt: 0 });
        // Everything the document ever holds, from the parser's first node on.
        new MutationObserver(() => {
          if (document.querySelector('[data-testid="browser-tip"]')) seen.tip = true;
          const count = document.querySelector<HTMLElement>('[data-testid="device-count"]')?.textContent ?? '';
          if (seen.counts[seen.counts.length - 1] !== count) seen.counts.push(count);
        }).observe(document, { childList: true, subtree: true, characterData: true });
        // The first device query answers late, so the time before it can be seen.
        const hid = w.__j7sim.hid;
        const getDevices = hid.getDevices.bind(hid);
        let calls = 0;
        hid.getDevices = async () => {
          const list = await getDevices();
          if (++calls === 1) await new Promise((resolve) => setTimeout(resolve, 800));
          return list;
        };
      });
      const page = await context.newPage();
      suite.track({ context, page });
      await page.goto(suite.origin + '/');
      await expect.poll(() => cardNames(page), { timeout: 20_000 }).toEqual(['KORVELINE J7']);
      await expect.poll(() => countLine(page)).toBe('当前发现 1 个设备');
      const seen = await page.evaluate(() => (window as unknown as { __seen: { tip: boolean; counts: string[] } }).__seen);
      expect(seen.tip).toBe(tipEver);
      // Blank until the first answer, then the real count: never a "0 devices" guess. "Loading"
      // may come first: when the next refresh starts before the observer runs, it only sees the
      // line after both.
      const shown = seen.counts.filter((text) => text.trim() !== '' && text !== '\u00a0' && text !== '加载中...');
      expect(shown[0]).toBe('当前发现 1 个设备');
      expect(shown).not.toContain('当前发现 0 个设备');
    },
  );
});
