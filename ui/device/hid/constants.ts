import type { HidDeviceFilter } from './webhid';

export const UsagePage = {
  GENERIC_DESKTOP: 0x01,
  KEYBOARD: 0x07,
  BUTTON: 0x09,
  VENDOR_DEFINED_START: 0xff00,
} as const;

export const DesktopUsage = {
  MOUSE: 0x02,
  JOYSTICK: 0x04,
  GAMEPAD: 0x05,
  KEYBOARD: 0x06,
} as const;

export const DeviceType = {
  Unknown: 'unknown',
  Mouse: 'mouse',
  Keyboard: 'keyboard',
  Gamepad: 'gamepad',
  Joystick: 'joystick',
} as const;
export type DeviceType = (typeof DeviceType)[keyof typeof DeviceType];

/** Vendor ids whose vendor-page devices count as mice or keyboards. */
export const MOUSE_VENDOR_IDS: readonly number[] = [0xa8a4, 0xa8a5, 0x3837];
export const KEYBOARD_VENDOR_IDS: readonly number[] = [0xa8a6, 0x3837];

/** The configuration interface of the mouse and of its receiver. */
export const CONFIG_USAGE_PAGE = 0xff01;
export const CONFIG_USAGE = 0x10;
export const vendorConfigFilter: HidDeviceFilter[] = [{ usagePage: CONFIG_USAGE_PAGE, usage: CONFIG_USAGE }];

/** The receiver's product name contains this text; the registry records exactly it. */
export const DONGLE_NAME = 'USB DONGLE';

/** How long a read waits for the next input report. */
export const READ_TIMEOUT_MS = 500;
