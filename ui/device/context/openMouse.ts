/** Picks the granted mouse to open and makes its command set; remembers the last one made. */
import { MouseDevice } from '../commands/MouseDevice';
import { HidRegistry } from '../hid/HidRegistry';
import type { HidDeviceFilter } from '../hid/webhid';
import { CommandTransport } from '../transport/CommandTransport';
import { mouseNotFound, openFailureOf, type OpenFailure } from './openFailure';

let lastMouseDevice: MouseDevice | undefined;

/** The last `MouseDevice` that `openMouse` made (also the page-global `API`). */
export function getLastMouseDevice(): MouseDevice | undefined {
  return lastMouseDevice;
}

declare global {
  interface Window {
    API?: MouseDevice;
  }
}

/**
 * Opens the granted mouse: the only one whatever its name, or among several (by vendor id,
 * ascending) the first, or the first with exactly that product name when one is given.
 * Completes with the reason when there is no such mouse or it cannot be opened (its writes
 * would all fail), so the page can tell the user why.
 */
export async function openMouse(filters: HidDeviceFilter[] = [], productName = ''): Promise<MouseDevice | OpenFailure> {
  const records = await HidRegistry.devices(false, filters);
  let chosen: (typeof records)[number] | undefined = records[0];
  if (records.length > 1) {
    const byVendor = [...records].sort((a, b) => a.vendorId - b.vendorId);
    chosen = productName === '' ? byVendor[0] : byVendor.find((record) => record.productName === productName);
  }
  if (!chosen) return mouseNotFound(productName);
  const transport = new CommandTransport(chosen.address);
  const hid = transport.getHID();
  if (!(await hid.ensureOpen())) {
    console.error(`[openMouse] "${chosen.productName}" could not be opened`);
    return openFailureOf(chosen.productName, hid.openError);
  }
  const device = new MouseDevice(transport);
  lastMouseDevice = device;
  if (typeof window !== 'undefined') window.API = device;
  return device;
}
