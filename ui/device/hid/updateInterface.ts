import { HidRegistry, hasConfigCollection } from './HidRegistry';
import { navigatorHid, type HidDeviceLike } from './webhid';

/** Usage page of the firmware-update collection. */
export const UPDATE_USAGE_PAGE = 0xffab;

const hasUpdateCollection = (device: HidDeviceLike) => (device.collections ?? []).some((c) => c.usagePage === UPDATE_USAGE_PAGE);

/**
 * WebHID gives no physical id, so two interfaces belong to the same mouse when vendor id,
 * product id and product name agree: the cable mouse and the receiver differ in all three.
 */
const sameIdentity = (a: HidDeviceLike, b: HidDeviceLike) =>
  a.vendorId === b.vendorId && a.productId === b.productId && a.productName === b.productName;

/**
 * The firmware-update interface of the same physical mouse as the configuration interface
 * registered under `address`. Rejects when no such interface is granted, or when it cannot
 * be told which of several attached mice it belongs to (more than one configuration
 * interface, or more than one update interface, of that identity).
 */
export async function findUpdateInterface(address: string): Promise<HidDeviceLike> {
  const record = HidRegistry.hid_cache.get(address);
  if (!record) throw new Error('No mouse is registered under this address; it may have been unplugged.');
  const config = record._device;
  const hid = navigatorHid();
  if (!hid) throw new Error('WebHID is not available.');
  const granted = await hid.getDevices();
  const twins = granted.filter((d) => hasConfigCollection(d) && sameIdentity(d, config));
  if (twins.length > 1) {
    throw new Error(`${twins.length} mice named "${config.productName}" are attached; unplug all but the one to update.`);
  }
  const candidates = granted.filter((d) => d !== config && hasUpdateCollection(d) && sameIdentity(d, config));
  if (candidates.length === 0) {
    throw new Error(`The update interface of "${config.productName}" is not available (not attached or not granted).`);
  }
  if (candidates.length > 1) {
    throw new Error(`${candidates.length} update interfaces of "${config.productName}" are attached; unplug all but the mouse to update.`);
  }
  return candidates[0];
}
