import {
  CONFIG_USAGE,
  CONFIG_USAGE_PAGE,
  DesktopUsage,
  DeviceType,
  KEYBOARD_VENDOR_IDS,
  MOUSE_VENDOR_IDS,
  UsagePage,
} from './constants';
import { normalizeProductName } from './naming';
import { navigatorHid, type HidConnectionEvent, type HidDeviceFilter, type HidDeviceLike } from './webhid';

/** One registered device. Field order matters to nobody but is kept stable. */
export interface HidDeviceRecord {
  _device: HidDeviceLike;
  interface: number;
  vendorId: number;
  productId: number;
  address: string;
  productName: string;
}

type DeviceKind = Exclude<DeviceType, 'unknown'>;

const desktopUsageOf: Record<DeviceKind, number> = {
  mouse: DesktopUsage.MOUSE,
  keyboard: DesktopUsage.KEYBOARD,
  gamepad: DesktopUsage.GAMEPAD,
  joystick: DesktopUsage.JOYSTICK,
};

/** Usage pages other than Generic Desktop that mark a kind (gamepads and joysticks have none). */
const otherPageOf: Partial<Record<DeviceKind, number>> = {
  mouse: UsagePage.BUTTON,
  keyboard: UsagePage.KEYBOARD,
};

const vendorIdsOf: Record<DeviceKind, readonly number[]> = {
  mouse: MOUSE_VENDOR_IDS,
  keyboard: KEYBOARD_VENDOR_IDS,
  gamepad: [],
  joystick: [],
};

const kindsInTestOrder: DeviceKind[] = ['mouse', 'keyboard', 'gamepad', 'joystick'];

export function isDeviceOfType(device: HidDeviceLike, kind: DeviceKind): boolean {
  const collections = device.collections ?? [];
  const standard = collections.some((c) => {
    if (c.usagePage === UsagePage.GENERIC_DESKTOP) return c.usage === desktopUsageOf[kind];
    const page = otherPageOf[kind];
    return page !== undefined && c.usagePage === page;
  });
  if (standard) return true;
  const vendorPage = collections.some((c) => (c.usagePage ?? 0) >= UsagePage.VENDOR_DEFINED_START);
  return vendorPage && vendorIdsOf[kind].includes(device.vendorId);
}

export function getDeviceType(device: HidDeviceLike): DeviceType {
  if (!('collections' in device) || device.collections === undefined) {
    console.log('设备 ' + device.productName + ' 没有 collections 属性');
    return DeviceType.Unknown;
  }
  return kindsInTestOrder.find((kind) => isDeviceOfType(device, kind)) ?? DeviceType.Unknown;
}

export function hasConfigCollection(device: HidDeviceLike): boolean {
  return (device.collections ?? []).some((c) => c.usagePage === CONFIG_USAGE_PAGE && c.usage === CONFIG_USAGE);
}

export function newDeviceAddress(): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return 'path:' + String(Math.random());
}

const hid_cache = new Map<string, HidDeviceRecord>();

export type DeviceGoneListener = (address: string, device: HidDeviceLike) => void;
const goneListeners: DeviceGoneListener[] = [];

/**
 * Called when a registered device object is unplugged. A replug brings a new object with a
 * new address, so whatever was kept for the old one (listeners, buffers, queues) can go.
 */
export function onDeviceGone(listener: DeviceGoneListener): void {
  goneListeners.push(listener);
}

/** Drops a registered device and tells everything that kept state for its address. */
export function forgetDevice(address: string): void {
  const record = hid_cache.get(address);
  if (!record) return;
  hid_cache.delete(address);
  for (const listener of goneListeners) listener(address, record._device);
}

function onHidDisconnect(event: HidConnectionEvent): void {
  const address = event.device?._address;
  if (address !== undefined && hid_cache.get(address)?._device === event.device) forgetDevice(address);
}

const watchedHids = new WeakSet<object>();

/** Subscribes (once per `navigator.hid`) to unplug events, so gone devices are freed. */
function watchDisconnects(): void {
  const hid = navigatorHid();
  if (!hid || watchedHids.has(hid)) return;
  watchedHids.add(hid);
  hid.addEventListener('disconnect', onHidDisconnect);
}

/** Stamps an address on the device object (once) and stores a fresh record under it. */
export function registerDevice(device: HidDeviceLike): HidDeviceRecord {
  watchDisconnects();
  const address = device._address ?? newDeviceAddress();
  device._address = address;
  const record: HidDeviceRecord = {
    _device: device,
    interface: 1,
    vendorId: device.vendorId ?? -1,
    productId: device.productId ?? -1,
    address,
    productName: normalizeProductName(device.productName),
  };
  hid_cache.set(address, record);
  return record;
}

async function getFilteredDevices(): Promise<HidDeviceLike[]> {
  try {
    const granted = await navigatorHid()!.getDevices();
    return granted.filter((d) => getDeviceType(d) === DeviceType.Mouse && hasConfigCollection(d));
  } catch {
    return [];
  }
}

async function requestDevice(filters: HidDeviceFilter[] = []): Promise<HidDeviceLike | undefined> {
  const hid = navigatorHid();
  if (!hid) throw new Error('WebHID is not available');
  const chosen = await hid.requestDevice({ filters });
  chosen.forEach(registerDevice);
  const sorted = [...chosen].sort((a, b) => a.vendorId - b.vendorId);
  return sorted[0];
}

async function devices(force = false, filters: HidDeviceFilter[] = []): Promise<HidDeviceRecord[]> {
  let list = await getFilteredDevices();
  if (list.length === 0 || force) {
    try {
      await requestDevice(filters);
    } catch {
      return [];
    }
    list = await getFilteredDevices();
  }
  return list.map(registerDevice);
}

/** The page's one registry of granted mice, keyed by address for the life of the loaded UI. */
export const HidRegistry = {
  hid_cache,
  getDeviceType,
  requestDevice,
  getFilteredDevices,
  devices,
};
