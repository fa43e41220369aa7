import { afterAll, afterEach, beforeAll } from 'vitest';
import type { Browser, BrowserContext } from 'playwright-core';
import { launchBrowser } from './browser';
import { startStaticServer, type StaticServer } from './staticServer';

/** What a page test file shares: one browser, one server of the export, and the contexts to close. */
export interface PageSuite {
  readonly browser: Browser;
  readonly origin: string;
  /** Closes the app's browser context after the current test. */
  track<T extends { context: BrowserContext }>(app: T): T;
}

/** Registers the hooks of a page test file: browser and server for the file, contexts per test. */
export function pageSuite(): PageSuite {
  let browser: Browser | undefined;
  let server: StaticServer | undefined;
  const opened: { context: BrowserContext }[] = [];

  beforeAll(async () => {
    [browser, server] = await Promise.all([launchBrowser(), startStaticServer()]);
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  afterEach(async () => {
    await Promise.all(opened.splice(0).map((app) => app.context.close()));
  });

  return {
    get browser() {
      if (!browser) throw new Error('the browser starts in beforeAll');
      return browser;
    },
    get origin() {
      if (!server) throw new Error('the server starts in beforeAll');
      return server.origin;
    },
    track(app) {
      opened.push(app);
      return app;
    },
  };
}
