import type { Browser, BrowserContext, Page } from 'playwright-core';
import { newContext, watchPage, type ContextOptions } from './browser';
import { installHostStub, recordStorageWrites } from './hostStub';

export interface OpenOptions extends ContextOptions {
  /** "stub": a recording `hostApi`; "reject": one that refuses every command; default: no host. */
  host?: 'stub' | 'reject';
  /** Record every local-storage write of this key (see `storageWrites`); default "language". */
  watchStorageKey?: string;
}

export interface OpenedApp {
  context: BrowserContext;
  page: Page;
  pageErrors: Error[];
  consoleMessages: { type: string; text: string }[];
}

/** Opens one route of the export in a fresh context. */
export async function openApp(browser: Browser, origin: string, route = '/', options: OpenOptions = {}): Promise<OpenedApp> {
  const context = await newContext(browser, origin, options);
  if (options.host) await installHostStub(context, { reject: options.host === 'reject' });
  await recordStorageWrites(context, options.watchStorageKey ?? 'language');
  const page = await context.newPage();
  const watched = watchPage(page);
  await page.goto(origin + route);
  return { context, page, ...watched };
}

/**
 * Waits until the language hook has applied its language: it has written local storage
 * "language" at least once (seeded values do not count), which now holds `stored`, and the
 * document's `lang` is `documentLang`. Applying happens only after hydration, so this is also
 * the point from which clicks reach React.
 */
export async function waitForLanguage(page: Page, stored: string, documentLang: 'zh' | 'en'): Promise<void> {
  await page.waitForFunction(
    ([code, lang]) =>
      ((window as unknown as { __storageWrites?: string[] }).__storageWrites?.length ?? 0) > 0 &&
      localStorage.getItem('language') === code &&
      document.documentElement.lang === lang,
    [stored, documentLang] as const,
    { timeout: 30_000 },
  );
}

/** The texts a user sees: the lines of the rendered body, blanks trimmed, empty lines dropped. */
export async function visibleTexts(page: Page): Promise<string[]> {
  const text = await page.evaluate(() => document.body.innerText);
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line.length > 0);
}

export const hasHan = (text: string) => /\p{Script=Han}/u.test(text);
