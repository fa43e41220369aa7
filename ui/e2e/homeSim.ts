/**
 * Pages with the simulated J7 in place of WebHID, for the home and device page tests.
 * The simulator script comes from the UI build (public/sim/webhid-sim.js).
 */
import { fileURLToPath } from 'node:url';
import { expect } from 'vitest';
import type { Browser, BrowserContext, Frame, Locator, Page } from 'playwright-core';
import { newContext, watchPage, type ContextOptions } from './lib/browser';
import { installHostStub, recordStorageWrites } from './lib/hostStub';

export const simScriptPath = fileURLToPath(new URL('../public/sim/webhid-sim.js', import.meta.url));

export interface SimProductOptions {
  connected?: boolean;
  granted?: boolean;
  /** Every open of the product is refused with this DOMException (see ui/sim/README.md). */
  openError?: { name: string; message: string };
}

export interface SimOptions extends ContextOptions {
  cable?: SimProductOptions;
  dongle?: SimProductOptions;
  host?: 'stub';
  userAgent?: string;
  /** A second granted mouse of another maker, plugged in before the app starts; it never answers. */
  otherMouse?: boolean;
}

export interface SimPage {
  context: BrowserContext;
  page: Page;
  pageErrors: Error[];
  consoleMessages: { type: string; text: string }[];
}

/**
 * A context whose every frame gets its own simulated mouse. Like the engine's, the simulated
 * chooser refuses a request made outside a user gesture (every request the test did not answer).
 */
export async function simContext(browser: Browser, origin: string, options: SimOptions = {}): Promise<BrowserContext> {
  const context = options.userAgent
    ? await browser.newContext({ viewport: options.viewport ?? { width: 1530, height: 865 }, userAgent: options.userAgent })
    : await newContext(browser, origin, options);
  if (options.host) await installHostStub(context);
  // The harness's language wait looks for the hook's own writes.
  await recordStorageWrites(context, 'language');
  await context.addInitScript((config) => {
    (window as unknown as { __j7simConfig: unknown }).__j7simConfig = config;
    // Page scripts run by the test count as user gestures, so the engine's gesture rule cannot be
    // told from the page: the chooser refuses every request the test did not answer (`chooseNext`).
  }, { cable: options.cable, dongle: options.dongle, chooser: 'no-gesture' });
  await context.addInitScript({ path: simScriptPath });
  if (options.otherMouse) {
    await context.addInitScript(() => {
      const hid = (window as unknown as { __j7sim: { hid: any } }).__j7sim.hid;
      hid.grant('other-mouse');
      hid.attach({
        vendorId: 0xb000,
        productId: 0x0001,
        productName: 'Other Mouse',
        identity: 'other-mouse',
        collections: [
          { usagePage: 1, usage: 2, children: [] },
          { usagePage: 0xff01, usage: 0x10, children: [] },
        ],
        opened: false,
        connected: false,
        oninputreport: null,
        open: async () => {},
        close: async () => {},
        sendReport: async () => {},
        addEventListener() {},
        removeEventListener() {},
      });
    });
  }
  return context;
}

export async function openWithSim(browser: Browser, origin: string, route: string, options: SimOptions = {}): Promise<SimPage> {
  const context = await simContext(browser, origin, options);
  const page = await context.newPage();
  const watched = watchPage(page);
  await page.goto(origin + route);
  return { context, page, ...watched };
}

type Target = Page | Frame;

/**
 * Runs `fn(simulator, arg)` in the page (or frame). The function travels as source text, so it
 * may use only its two parameters, like any function handed to `evaluate`.
 */
export function sim<R, A = undefined>(target: Target, fn: (sim: any, arg: A) => R, arg?: A): Promise<Awaited<R>> {
  return target.evaluate(
    ([source, value]) => {
      // eslint-disable-next-line no-new-func
      const run = new Function('sim', 'arg', `return (${source})(sim, arg);`);
      return run((window as unknown as { __j7sim: unknown }).__j7sim, value);
    },
    [fn.toString(), arg] as const,
  ) as Promise<Awaited<R>>;
}

/** How many requests with this command code reached the product's configuration interface. */
export function commandCount(target: Target, product: 'cable' | 'dongle', command: number): Promise<number> {
  return sim(target, (s, [p, c]: [string, number]) => s.log.sent(c, p).length, [product, command] as [string, number]);
}

/** The command codes the product's configuration interface received, in wire order. */
export function commands(target: Target, product: 'cable' | 'dongle'): Promise<number[]> {
  return sim(target, (s, p: string) => s.log.commands(p), product);
}

/** Refreshes of the home list so far: each one logs "devices" with its result. */
export function refreshCount(consoleMessages: { text: string }[]): number {
  return consoleMessages.filter((m) => m.text.startsWith('devices ')).length;
}

/** A granted HID device that is no mouse (a keyboard), plugged in or out through the simulator. */
export function plugKeyboard(target: Target, plugged: boolean): Promise<void> {
  return sim(
    target,
    (s, inserted: boolean) => {
      const w = window as unknown as { __keyboard?: any };
      if (!w.__keyboard) {
        w.__keyboard = {
          vendorId: 0x046d,
          productId: 0xc31c,
          productName: 'USB Keyboard',
          identity: 'keyboard',
          collections: [{ usagePage: 1, usage: 6, children: [] }],
          opened: false,
          connected: false,
          oninputreport: null,
          open: async () => {},
          close: async () => {},
          sendReport: async () => {},
          addEventListener() {},
          removeEventListener() {},
        };
        s.hid.grant('keyboard');
      }
      if (inserted) s.hid.attach(w.__keyboard);
      else s.hid.detach(w.__keyboard);
    },
    plugged,
  );
}

/** What an entrance leaves on its element: shown, and its inline transform cleared once it is over. */
const entranceStyle = (element: Locator) =>
  element.evaluate((el) => ({ visibility: getComputedStyle(el).visibility, transform: (el as HTMLElement).style.transform }));

/** Waits until the device page's header, sidebar and tab bar have ended their entrances. */
export async function deviceFrameSettled(page: Page): Promise<void> {
  for (const element of [page.getByTestId('device-header'), page.getByTestId('device-sidebar'), page.getByRole('tablist')]) {
    await expect.poll(() => entranceStyle(element), { timeout: 20_000 }).toEqual({ visibility: 'visible', transform: '' });
  }
}
