/** The 4-byte key assignment record: type, code1, code2, code3. */
export interface KeyBinding {
  type: number;
  code1: number;
  code2: number;
  code3: number;
}

/** KeyBinding types the mouse understands. */
export const KeyBindingType = {
  MOUSE_BUTTON: 0x20,
  MOUSE_FUNCTION: 0x21,
  KEYBOARD: 0x10,
  CONSUMER: 0x30,
  MACRO: 0x70,
  DPI_FUNCTION: 0xf0,
} as const;

/** One assignable key as the UI holds it. */
export interface MouseKey extends KeyBinding {
  index: number;
  keyValue: number;
  keyName: string;
  lang: string;
}

/**
 * The mouse's settings. Fields are listed in the order a block read from the
 * mouse carries them (the exported profile file keeps that order).
 */
export interface ConfigBlock {
  light_mode: number;
  /** Polling rate as index 0..3 = 125, 250, 500, 1000 Hz. */
  report_rate: number;
  /** Selected DPI level, 0-based. */
  dpi_index: number;
  dpi_flag: number;
  /** Number of DPI levels in use, 1..6. */
  dpi_count: number;
  dpi1_value: number;
  dpi2_value: number;
  dpi3_value: number;
  dpi4_value: number;
  dpi5_value: number;
  dpi6_value: number;
  /** Wheel direction: 0 forward, 1 reverse. */
  scroll_flag: number;
  lod_value: number;
  /** Sensor switches; bit value 1 = line correction. */
  sensor_flag: number;
  key_respond: number;
  /** Minutes idle before sleep, 0..100; 0 = never. */
  sleep_light: number;
  highspeed_mode: number;
  /** Wake-up method, high nibble of offset 53. */
  wakeup_flag?: number;
  /** Low nibble of offset 53. */
  move_light_flag?: number;
}

export const DPI_FIELDS = ['dpi1_value', 'dpi2_value', 'dpi3_value', 'dpi4_value', 'dpi5_value', 'dpi6_value'] as const;

/** Unsolicited-report events and their records. */
export interface StatuEvent {
  dpi: number;
  reportRate: number;
}
export interface MouseStatusEvent {
  mouse_status: number;
}
export interface BatteryEvent {
  battery: number;
  charge_flag: number;
}
export type MatchEvent = Record<string, never>;

export interface MouseEventRecords {
  statu: StatuEvent;
  mouse_status: MouseStatusEvent;
  battery: BatteryEvent;
  match: MatchEvent;
}
export type MouseEventName = keyof MouseEventRecords;

export type UnsolicitedEvent = {
  [K in MouseEventName]: { name: K; record: MouseEventRecords[K] };
}[MouseEventName];

/** One entry of `onListeners`; only the first entry of a name is called. */
export interface ListenerEntry<K extends MouseEventName = MouseEventName> {
  name: K;
  fb: (record: MouseEventRecords[K]) => void;
}

export interface BatteryInfo {
  battery_value: number;
  charge_flag: number;
}

export interface VersionInfo {
  version: string;
}

export const CONNECT_MODE_CABLE = '有线连接';
export const CONNECT_MODE_DONGLE = '2.4G连接';
export type ConnectMode = typeof CONNECT_MODE_CABLE | typeof CONNECT_MODE_DONGLE;
