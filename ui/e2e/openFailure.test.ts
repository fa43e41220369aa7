import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitForLanguage } from './lib/app';
import { pageSuite } from './lib/suite';
import { openWithSim, sim, type SimOptions } from './homeSim';
import en_US from '../locales/en_US';
import zh_CN from '../locales/zh_CN';

const suite = pageSuite();
const artifacts = fileURLToPath(new URL('../../artifacts/e2e/', import.meta.url));

const REFUSAL =
  'Cannot open KORVELINE J7 (a8a4:4001) at /dev/hidraw3: permission denied. Allow access with the udev rule: sudo install -m 644 packaging/udev/69-korveline-j7.rules /etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm trigger, then unplug the mouse (or its receiver) and plug it in again.';

const languages = {
  zh: { code: 'zh_CN', table: zh_CN },
  en: { code: 'en_US', table: en_US },
} as const;

/** The home page in a language, with a mouse whose every open is refused so; its card clicked. */
async function openRefusedMouse(openError: { name: string; message: string }, language: keyof typeof languages = 'zh') {
  const options: SimOptions = { cable: { openError }, localStorage: { language: languages[language].code } };
  const app = suite.track(await openWithSim(suite.browser, suite.origin, '/', options));
  await waitForLanguage(app.page, languages[language].code, language);
  await app.page.getByTestId('device-card').filter({ hasText: 'KORVELINE J7' }).click({ timeout: 30_000 });
  await app.page.waitForURL((url) => url.pathname === '/detail', { timeout: 30_000 });
  await app.page.getByTestId('open-failure').waitFor({ timeout: 30_000 });
  return app;
}

const notice = async (page: Page) => ({
  kind: await page.getByTestId('open-failure').getAttribute('data-kind'),
  title: await page.getByTestId('open-failure-title').innerText(),
  device: await page.getByTestId('open-failure-device').innerText(),
  reason: await page.getByTestId('open-failure-reason').innerText(),
  detailsLabel: (await page.getByTestId('open-failure-details').count()) ? await page.getByTestId('open-failure-details-label').innerText() : '',
  message: (await page.getByTestId('open-failure-details').count()) ? await page.getByTestId('open-failure-message').innerText() : '',
  back: await page.getByTestId('open-failure-back').innerText(),
});

const opens = (page: Page) => sim(page, (s) => s.product('cable').config.openCalls as number);

/** The home page is back and answers: its card is listed, and a click on it opens the device page again. */
async function homeWorks(page: Page) {
  await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
  await expect.poll(() => page.getByTestId('device-name').allInnerTexts(), { timeout: 20_000 }).toEqual(['KORVELINE J7']);
  const before = await opens(page);
  await page.getByTestId('device-card').first().click();
  await page.getByTestId('open-failure').waitFor({ timeout: 30_000 });
  // A new visit is one new attempt.
  await expect.poll(() => opens(page)).toBe(before + 1);
}

describe('a mouse that cannot be opened', () => {
  it.each([
    { language: 'zh', reason: 'openFailNoAccess', shot: 'zh' },
    { language: 'en', reason: 'openFailNoAccess', shot: 'en' },
  ] as const)('no access ($language): says why and how to allow it, and the button goes home', async ({ language, reason, shot }) => {
    const { page, pageErrors } = await openRefusedMouse({ name: 'NotAllowedError', message: REFUSAL }, language);
    const { table } = languages[language];
    expect(await notice(page)).toEqual({
      kind: 'noAccess',
      title: table.openFailTitle,
      device: 'KORVELINE J7',
      reason: table[reason],
      detailsLabel: table.openFailDetails,
      message: REFUSAL,
      back: table.backToHome,
    });
    // The reason names the rule and where the README shows its commands.
    expect(table[reason]).toMatch(/udev/);
    expect(table[reason]).toContain('Mouse access on Linux');
    // The header stays, with its back arrow.
    expect(await page.getByTestId('device-header').innerText()).toBe(table.myEquipment);
    // Screenshot once the header has slid in.
    const header = page.getByTestId('device-header');
    await expect.poll(() => header.evaluate((el) => `${getComputedStyle(el).visibility} ${(el as HTMLElement).style.transform}`)).toBe('visible ');
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: `${artifacts}open-failure-chromium-${shot}.png` });
    // One attempt, however often the page drew itself meanwhile.
    expect(await opens(page)).toBe(1);
    await page.getByTestId('open-failure-back').click();
    await homeWorks(page);
    expect(pageErrors).toEqual([]);
  });

  it.each([
    { error: { name: 'Error', message: 'The HID service crashed.' }, kind: 'other', reason: 'openFailOther' },
    { error: { name: 'NotFoundError', message: 'The device was disconnected.' }, kind: 'gone', reason: 'openFailGone' },
  ] as const)('$error.name: shows the error\'s own words, and the back arrow goes home', async ({ error, kind, reason }) => {
    const { page } = await openRefusedMouse(error);
    expect(await notice(page)).toMatchObject({ kind, reason: zh_CN[reason], detailsLabel: zh_CN.openFailDetails, message: error.message });
    await page.getByTestId('back').click();
    await homeWorks(page);
  });

  it('Alt+Left goes home, as it does from an open device page', async () => {
    const { page } = await openRefusedMouse({ name: 'NotAllowedError', message: REFUSAL });
    await page.keyboard.press('Alt+ArrowLeft');
    await homeWorks(page);

    // The access given, the same mouse opens, and the shortcut leaves its open page too.
    await sim(page, (s) => {
      s.product('cable').openError = undefined;
    });
    await page.keyboard.press('Alt+ArrowLeft');
    await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
    await page.getByTestId('device-card').first().click({ timeout: 30_000 });
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    await page.keyboard.press('Alt+ArrowLeft');
    await page.waitForURL((url) => url.pathname === '/', { timeout: 30_000 });
    await expect.poll(() => page.getByTestId('device-name').allInnerTexts(), { timeout: 20_000 }).toEqual(['KORVELINE J7']);
  });

  it('a mouse plugged in again is tried once more, and opens once the access is given', async () => {
    const { page } = await openRefusedMouse({ name: 'NotAllowedError', message: REFUSAL });
    await sim(page, (s) => {
      s.disconnect('cable');
      s.product('cable').openError = undefined;
      s.connect('cable');
    });
    await page.getByTestId('device-page').waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('open-failure').count()).toBe(0);
  });
});
