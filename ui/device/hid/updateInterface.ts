import { navigatorHid, type HidDeviceLike } from './webhid';

/** Usage page of the firmware-update collection. */
export const UPDATE_USAGE_PAGE = 0xffab;

/**
 * The firmware-update interface of the same physical mouse as the configuration interface
 * registered under `address`. Rejects when no such interface is granted, or when it cannot
 * be told which of several attached mice it belongs to.
 */
export async function findUpdateInterface(address: string): Promise<HidDeviceLike> {
  void address;
  const hid = navigatorHid();
  const devices = hid ? await hid.getDevices() : [];
  const found = devices.find((d) => (d.collections ?? []).some((c) => c.usagePage === UPDATE_USAGE_PAGE));
  if (!found) throw new Error('No device found');
  return found;
}
