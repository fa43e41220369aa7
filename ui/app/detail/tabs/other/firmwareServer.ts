/**
 * The firmware download server, a setting of the installation: the host reads it (environment
 * variable J7_FIRMWARE_SERVER or the configuration file) and hands it to the page as
 * `window.__j7Settings.firmwareServer` before the page's scripts run.
 */
declare global {
  interface Window {
    /** firmwareServerRefused: an address was set that the host would not hand over (it says why on standard error). */
    __j7Settings?: { firmwareServer?: string; firmwareServerRefused?: boolean };
  }
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * The server's address without a trailing slash, or undefined when none is set or it is not
 * usable: only HTTPS, except plain HTTP on a loopback address (tests and the simulated mouse).
 * A query, fragment or user name would change what the image paths address, so they are refused.
 */
export function usableFirmwareServer(value: unknown): string | undefined {
  if (typeof value !== 'string' || value.trim() === '') return undefined;
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    return undefined;
  }
  const loopback = LOOPBACK_HOSTS.has(url.hostname);
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && loopback)) return undefined;
  if (url.search || url.hash || url.username || url.password) return undefined;
  return url.origin + url.pathname.replace(/\/+$/, '');
}

const pageSettings = () => (typeof window === 'undefined' ? undefined : window.__j7Settings);

export function firmwareServer(): string | undefined {
  return usableFirmwareServer(pageSettings()?.firmwareServer);
}

/** Whether an address was set that cannot be used: refused by the host, or by the rule above. */
export function firmwareServerRefused(): boolean {
  const settings = pageSettings();
  if (settings?.firmwareServerRefused === true) return true;
  const value = settings?.firmwareServer;
  return value !== undefined && value !== '' && usableFirmwareServer(value) === undefined;
}
