import { bytesToAscii, readLE16 } from '../transport/bytes';
import { Command, ConfigOffset, keyRecordOffset } from './frames';
import {
  CONNECT_MODE_CABLE,
  CONNECT_MODE_DONGLE,
  type ConfigBlock,
  type ConnectMode,
  type MouseKey,
  type UnsolicitedEvent,
} from './types';

/** Decoders of the answers: each takes the data bytes of one input report (offset 0 = the echoed command). */

export const DPI_MIN = 50;
export const DPI_MAX = 50000;

export function validateDpiValue(value: unknown): number {
  if (typeof value !== 'number' || Number.isNaN(value) || value < DPI_MIN) return DPI_MIN;
  if (value > DPI_MAX) return DPI_MAX;
  return value;
}

/** The block a mouse stands for when it answers the settings read with an empty block. */
export function blankAnswerBlock(): ConfigBlock {
  return {
    light_mode: 0,
    report_rate: 3,
    dpi_index: 2,
    dpi_flag: 6,
    dpi_count: 6,
    dpi1_value: 800,
    dpi2_value: 1600,
    dpi3_value: 2400,
    dpi4_value: 3200,
    dpi5_value: 5000,
    dpi6_value: 12000,
    scroll_flag: 0,
    lod_value: 1,
    sensor_flag: 53,
    key_respond: 8,
    sleep_light: 10,
    highspeed_mode: 0,
    wakeup_flag: 1,
    move_light_flag: 0,
  };
}

/**
 * Version text: the last five non-zero bytes after the echo, one character each. The echo
 * byte is never part of it (a short "1.9" must not become "\u00041.9"); an answer without
 * the echo gives no version.
 */
export function decodeVersion(answer: readonly number[]): string {
  if (answer[0] !== Command.VERSION) return '';
  const nonZero = answer.slice(1).filter((b) => b !== 0);
  return bytesToAscii(nonZero.slice(-5)).join('');
}

/** The 24-character information text at offsets 8..31, or '' without the echo or with a blank first byte. */
export function decodeMouseInfo(answer: readonly number[]): string {
  if (answer[0] !== Command.MOUSE_INFO || !answer[8]) return '';
  try {
    return bytesToAscii(Array.from({ length: 24 }, (_, i) => answer[8 + i])).join('');
  } catch (error) {
    console.error('获取鼠标信息失败:', error);
    return '';
  }
}

export function decodeKeys(answer: readonly number[]): MouseKey[] | undefined {
  if (answer[0] !== Command.READ_KEYS) return undefined;
  return Array.from({ length: 6 }, (_, i) => {
    const at = keyRecordOffset(i);
    return {
      index: i,
      keyValue: i,
      keyName: '',
      lang: '',
      type: answer[at] ?? 0,
      code1: answer[at + 1] ?? 0,
      code2: answer[at + 2] ?? 0,
      code3: answer[at + 3] ?? 0,
    };
  });
}

export function decodeConfig(answer: readonly number[]): ConfigBlock | undefined {
  if (answer[0] !== Command.READ_CONFIG) return undefined;
  const b = (offset: number) => answer[offset] ?? 0;
  const probe = [b(13), b(14), b(15)];
  if (probe.every((v) => v === 0x00) || probe.every((v) => v === 0xff)) return blankAnswerBlock();
  const dpi = (n: number) => validateDpiValue(readLE16([b(ConfigOffset.dpi_values + 2 * n), b(ConfigOffset.dpi_values + 2 * n + 1)]));
  const selected = b(ConfigOffset.dpi_index);
  const wakeAndMove = b(ConfigOffset.wake_and_move);
  return {
    light_mode: b(ConfigOffset.light_mode),
    report_rate: b(ConfigOffset.report_rate) - 1,
    dpi_index: selected <= 1 ? 0 : selected - 1,
    dpi_flag: b(ConfigOffset.dpi_count),
    dpi_count: b(ConfigOffset.dpi_count),
    dpi1_value: dpi(0),
    dpi2_value: dpi(1),
    dpi3_value: dpi(2),
    dpi4_value: dpi(3),
    dpi5_value: dpi(4),
    dpi6_value: dpi(5),
    scroll_flag: b(ConfigOffset.scroll_flag),
    lod_value: b(ConfigOffset.lod_value),
    sensor_flag: b(ConfigOffset.sensor_flag),
    key_respond: b(ConfigOffset.key_respond),
    sleep_light: b(ConfigOffset.sleep_light),
    highspeed_mode: b(ConfigOffset.highspeed_mode),
    wakeup_flag: wakeAndMove >> 4,
    move_light_flag: wakeAndMove & 0x0f,
  };
}

/** Events the mouse raises by itself (or in place of an answer); undefined for any other report. */
export function decodeUnsolicited(data: readonly number[]): UnsolicitedEvent | undefined {
  switch (data[0]) {
    case 0xfa:
      if (data[8] === 0xd0) return undefined;
      return { name: 'statu', record: { dpi: (data[8] ?? 0) - 1, reportRate: (data[9] ?? 0) - 1 } };
    case 0xed:
      return { name: 'mouse_status', record: { mouse_status: data[7] ?? 0 } };
    case 0x30:
      return { name: 'battery', record: { battery: data[7] ?? 0, charge_flag: data[8] ?? 0 } };
    case 0x13:
      return data[1] === 0xe2 ? { name: 'match', record: {} } : undefined;
    default:
      return undefined;
  }
}

/** Rows of the connection-mode table: the first whose model name the product name contains decides. */
const cabledWhen: { model: string; cabled: (vid: number, pid: number) => boolean }[] = [
  { model: 'Y6 V2', cabled: (vid, pid) => vid === 0x3837 && pid === 0x418c },
  { model: 'D5k Pro', cabled: (vid, pid) => vid === 0x3837 && pid === 0x4013 },
  { model: 'D5k', cabled: (vid, pid) => vid === 0x3837 && pid === 0x4012 },
];

export function connectModeOf(vendorId: number, productId: number, productName: string | undefined): ConnectMode {
  const name = productName ?? '';
  const row = cabledWhen.find((r) => name.includes(r.model));
  const cabled = row ? row.cabled(vendorId, productId) : vendorId === 0xa8a4;
  return cabled ? CONNECT_MODE_CABLE : CONNECT_MODE_DONGLE;
}
