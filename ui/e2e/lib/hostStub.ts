import type { BrowserContext, Page } from 'playwright-core';

export interface HostCall {
  command: string;
  args: unknown;
}

/**
 * Installs a stand-in for the desktop host's page-global `hostApi` before any page script runs.
 * Every invoke is recorded in the page; with `reject` set the host refuses every command.
 */
export async function installHostStub(context: BrowserContext, options: { reject?: boolean } = {}): Promise<void> {
  await context.addInitScript((reject: boolean) => {
    const calls: { command: string; args: unknown }[] = [];
    Object.defineProperty(window, '__hostCalls', { value: calls });
    (window as unknown as { hostApi: unknown }).hostApi = {
      core: {
        invoke(command: string, args: unknown) {
          calls.push({ command, args: JSON.parse(JSON.stringify(args ?? null)) });
          return reject ? Promise.reject(new Error(`host refused ${command}`)) : Promise.resolve(null);
        },
      },
    };
  }, options.reject ?? false);
}

/** The commands the page has sent to the stub since it loaded. */
export function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls?: HostCall[] }).__hostCalls ?? []);
}

/** Records every local-storage write of `key` (in order) from before the app's first script. */
export async function recordStorageWrites(context: BrowserContext, key: string): Promise<void> {
  await context.addInitScript((watched: string) => {
    const writes: string[] = [];
    Object.defineProperty(window, '__storageWrites', { value: writes });
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (this: Storage, name: string, value: string) {
      if (this === window.localStorage && name === watched) writes.push(String(value));
      return setItem.call(this, name, value);
    };
  }, key);
}

export function storageWrites(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __storageWrites?: string[] }).__storageWrites ?? []);
}
