import type { HidCollectionInfo } from '../../device/hid/webhid';
import { SimHidDevice } from '../../sim/SimHidDevice';

let serial = 0;

/** A bare device object with the given identity; tests answer its output reports by hand. */
export function makeDevice(
  options: { vendorId?: number; productId?: number; productName?: string; collections?: HidCollectionInfo[] } = {},
): SimHidDevice {
  serial++;
  return new SimHidDevice({
    vendorId: options.vendorId ?? 0xa8a4,
    productId: options.productId ?? 0x4001,
    productName: 'productName' in options ? options.productName! : 'KORVELINE J7',
    collections: options.collections ?? [{ usagePage: 0xff01, usage: 0x10 }],
    identity: 'test-' + serial,
    iface: 'config',
  });
}

/** Lets pending promise jobs run (opens, awaited writes) without moving fake timers. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
