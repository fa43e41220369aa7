import { describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { pageSuite } from './lib/suite';
import { hasHan, openApp, visibleTexts, waitForLanguage, type OpenedApp } from './lib/app';
import { hostCalls, storageWrites } from './lib/hostStub';
import en_US from '../locales/en_US';
import zh_CN from '../locales/zh_CN';

const suite = pageSuite();

async function open(route: string, options: Parameters<typeof openApp>[3] = {}) {
  const app = await openApp(suite.browser, suite.origin, route, options);
  suite.track(app);
  return app;
}

const menuButton = (page: Page) => page.locator('button[aria-haspopup="menu"]');

async function chooseLanguage(page: Page, label: '简体中文' | 'English') {
  await menuButton(page).click();
  await page.getByRole('menuitemradio', { name: label }).click();
  await expect.poll(() => page.getByRole('menu').count()).toBe(0);
}

/** Texts that read the same in Chinese and English (names, numbers), left out of comparisons. */
const sameInBothLanguages = (line: string) => Object.values(zh_CN).includes(line) && Object.values(en_US).includes(line);

/** Chinese texts are shown, and no line is a bare key of the tables. */
async function expectChineseTexts(page: Page) {
  const lines = await visibleTexts(page);
  expect(lines.filter(hasHan).length).toBeGreaterThan(1);
  expect(lines.filter((line) => Object.prototype.hasOwnProperty.call(zh_CN, line))).toEqual([]);
  expect(lines.filter((line) => (Object.values(en_US) as string[]).includes(line) && !sameInBothLanguages(line))).toEqual([]);
}

const trayCodes = async (page: Page) =>
  (await hostCalls(page)).map((call) => {
    expect(call.command).toBe('update_tray_language');
    return (call.args as { lang: string }).lang;
  });

describe('language at start', () => {
  it.each([
    { stored: undefined, shown: 'Chinese', code: 'zh_CN', lang: 'zh' },
    { stored: 'zh_CN', shown: 'Chinese', code: 'zh_CN', lang: 'zh' },
    { stored: 'en', shown: 'English', code: 'en_US', lang: 'en' },
    { stored: 'en_US', shown: 'English', code: 'en_US', lang: 'en' },
    { stored: 'de_DE', shown: 'Chinese', code: 'zh_CN', lang: 'zh' },
    { stored: '', shown: 'Chinese', code: 'zh_CN', lang: 'zh' },
  ] as const)('stored $stored starts in $shown and stores $code', async ({ stored, shown, code, lang }) => {
    const { page } = await open('/', {
      host: 'stub',
      localStorage: stored === undefined ? {} : { language: stored },
    });
    await waitForLanguage(page, code, lang);
    await expect.poll(async () => (await visibleTexts(page)).some(hasHan)).toBe(shown === 'Chinese');
    await expect(menuButton(page).innerText()).resolves.toBe(shown === 'Chinese' ? '简体中文' : 'English');
    const codes = await trayCodes(page);
    expect(codes.length).toBeGreaterThan(0);
    expect(new Set(codes)).toEqual(new Set([code]));
  });
});

describe('language menu', () => {
  it('switches every visible text, stores the choice, marks the document and tells the host', async () => {
    const { page, pageErrors } = await open('/', { host: 'stub' });
    await waitForLanguage(page, 'zh_CN', 'zh');
    expect((await visibleTexts(page)).filter(hasHan).length).toBeGreaterThan(1);
    const callsBefore = (await hostCalls(page)).length;

    await chooseLanguage(page, 'English');
    await waitForLanguage(page, 'en_US', 'en');
    await expect.poll(async () => (await visibleTexts(page)).filter(hasHan)).toEqual([]);
    expect(await menuButton(page).innerText()).toBe('English');
    expect((await trayCodes(page)).slice(callsBefore)).toEqual(['en_US', 'en_US']);
    const english = (await visibleTexts(page)).filter((line) => /[A-Za-z]{3}/.test(line) && !sameInBothLanguages(line));
    expect(english.length).toBeGreaterThan(1);

    // The choice survives a restart of the page.
    await page.reload();
    await waitForLanguage(page, 'en_US', 'en');
    await expect.poll(async () => (await visibleTexts(page)).filter(hasHan)).toEqual([]);
    expect(await menuButton(page).innerText()).toBe('English');

    // Back to Chinese: none of the English texts is left.
    await chooseLanguage(page, '简体中文');
    await waitForLanguage(page, 'zh_CN', 'zh');
    await expect.poll(async () => (await visibleTexts(page)).filter((line) => english.includes(line))).toEqual([]);
    expect(pageErrors).toEqual([]);
  });

  it('choosing the language already shown writes and sends it once and does not rebuild the menu', async () => {
    const { page } = await open('/', { host: 'stub', localStorage: { language: 'en_US' } });
    await waitForLanguage(page, 'en_US', 'en');
    await menuButton(page).evaluate((button) => button.setAttribute('data-probe', 'before'));
    const writesBefore = (await storageWrites(page)).length;
    const callsBefore = (await hostCalls(page)).length;

    await chooseLanguage(page, 'English');
    expect((await storageWrites(page)).slice(writesBefore)).toEqual(['en_US']);
    expect((await trayCodes(page)).slice(callsBefore)).toEqual(['en_US']);
    expect(await menuButton(page).getAttribute('data-probe')).toBe('before');
    expect((await visibleTexts(page)).filter(hasHan)).toEqual([]);
  });

  it('without a host sends nothing and logs nothing', async () => {
    const { page, pageErrors, consoleMessages } = await open('/');
    await waitForLanguage(page, 'zh_CN', 'zh');
    await chooseLanguage(page, 'English');
    await waitForLanguage(page, 'en_US', 'en');
    await expect.poll(async () => (await visibleTexts(page)).some(hasHan)).toBe(false);
    expect(await page.evaluate(() => 'hostApi' in window)).toBe(false);
    expect(pageErrors).toEqual([]);
    // Other parts of the page may log for their own reasons; nothing may come from the host path.
    const hostRelated = /tray|hostApi|invoke|reading 'core'/i;
    expect(consoleMessages.filter((m) => (m.type === 'warning' || m.type === 'error') && hostRelated.test(m.text))).toEqual([]);
  });

  it('a host that refuses the command only gives console warnings', async () => {
    const { page, pageErrors, consoleMessages } = await open('/', { host: 'reject' });
    await waitForLanguage(page, 'zh_CN', 'zh');
    const refusals = () => consoleMessages.filter((m) => m.type === 'warning' && m.text.includes('host refused update_tray_language'));
    // After an apply the warning holds the error alone.
    await expect.poll(() => refusals().length).toBeGreaterThan(0);
    expect(refusals().filter((m) => m.text.startsWith('Failed to update tray language:'))).toEqual([]);

    await chooseLanguage(page, 'English');
    await waitForLanguage(page, 'en_US', 'en');
    // After a menu choice it is introduced.
    await expect.poll(() => refusals().some((m) => m.text.startsWith('Failed to update tray language:'))).toBe(true);
    await expect.poll(async () => (await visibleTexts(page)).some(hasHan)).toBe(false);
    expect(pageErrors).toEqual([]);
  });
});

describe('a language table that fails to load', () => {
  it('keeps the Chinese texts, does not fetch the table again and breaks nothing', async () => {
    const { context, page, pageErrors } = await open('/', { host: 'stub' });
    // The English table is the only script that carries this English text.
    let englishTableRequests = 0;
    await context.route('**/_next/static/chunks/*.js', async (route: Route) => {
      const response = await route.fetch();
      const body = await response.text();
      if (body.includes('Add new device')) {
        englishTableRequests++;
        await route.abort('failed');
      } else {
        await route.fulfill({ response, body });
      }
    });
    await waitForLanguage(page, 'zh_CN', 'zh');

    await chooseLanguage(page, 'English');
    await waitForLanguage(page, 'en_US', 'en');
    // The framework's chunk loader tries a failed script once more by itself, then gives up.
    await expect.poll(() => englishTableRequests).toBe(2);
    expect(await menuButton(page).innerText()).toBe('English');
    // Lookups go on to the Chinese table, so the texts stay Chinese rather than bare keys.
    await expectChineseTexts(page);

    await chooseLanguage(page, '简体中文');
    await waitForLanguage(page, 'zh_CN', 'zh');
    await chooseLanguage(page, 'English');
    await waitForLanguage(page, 'en_US', 'en');
    // One more round trip, so that a new request for the table would have been seen by now.
    await page.evaluate(() => fetch('/index.txt').then((r) => r.text()));
    expect(englishTableRequests).toBe(2);
    await expectChineseTexts(page);
    expect(pageErrors).toEqual([]);
    expect(await trayCodes(page)).toContain('en_US');
  });
});
