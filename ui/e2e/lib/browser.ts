import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

/** Debian's Chromium; never a downloaded browser. */
export const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Launches Chromium headless; Playwright gives every launch a fresh temporary profile. */
export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs, timeout: 120_000 });
}

export interface ContextOptions {
  /** Local-storage entries present before the first page of `origin` loads. */
  localStorage?: Record<string, string>;
  viewport?: { width: number; height: number };
}

/** A fresh, isolated browser context (own storage), optionally with seeded local storage. */
export function newContext(browser: Browser, origin: string, options: ContextOptions = {}): Promise<BrowserContext> {
  const entries = Object.entries(options.localStorage ?? {}).map(([name, value]) => ({ name, value }));
  return browser.newContext({
    viewport: options.viewport ?? { width: 1530, height: 865 },
    storageState: { cookies: [], origins: entries.length ? [{ origin, localStorage: entries }] : [] },
  });
}

/** Collects uncaught page errors and console messages of one page, for assertions. */
export function watchPage(page: Page) {
  const pageErrors: Error[] = [];
  const consoleMessages: { type: string; text: string }[] = [];
  page.on('pageerror', (error) => pageErrors.push(error));
  page.on('console', (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
  return { pageErrors, consoleMessages };
}
