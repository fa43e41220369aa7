import { CONFIG_REPORT_ID } from '../transport/answers';
import { FRAME_SIZE } from '../transport/CommandTransport';
import { toLE16 } from '../transport/bytes';
import { DPI_FIELDS, type ConfigBlock, type KeyBinding } from './types';

/**
 * Frames of the configuration commands, as the 64 bytes handed to the
 * transport: byte 0 is the report id, data offset k is frame byte k + 1.
 */
export { CONFIG_REPORT_ID };

export const Command = {
  VERSION: 0x04,
  MOUSE_INFO: 0x52,
  BATTERY: 0x30,
  READ_KEYS: 0x08,
  WRITE_KEYS: 0x09,
  READ_CONFIG: 0x0e,
  WRITE_CONFIG: 0x0f,
  MACRO_WRITE: 0x0d,
  MACRO_COMMIT: 0x10,
  STATUS: 0xed,
} as const;

/** Data offsets of the settings block, shared by the 0x0E answer and the 0x0F frame. */
export const ConfigOffset = {
  light_mode: 8,
  report_rate: 9,
  dpi_count: 10,
  dpi_index: 11,
  dpi_values: 12,
  scroll_flag: 47,
  lod_value: 48,
  sensor_flag: 49,
  key_respond: 50,
  sleep_light: 51,
  highspeed_mode: 52,
  wake_and_move: 53,
} as const;

/** Data offset of key record i in the key commands. */
export const keyRecordOffset = (i: number) => 7 + 4 * i;
export const KEY_RECORD_COUNT = 8;
/** Records 5 to 7: the DPI button and the wheel, always sent as DPI loop, wheel up, wheel down. */
export const FIXED_KEY_RECORDS: readonly (readonly number[])[] = [
  [0x20, 0x01, 0, 0],
  [0x20, 0x02, 0, 0],
  [0x20, 0x04, 0, 0],
  [0x20, 0x08, 0, 0],
  [0x20, 0x10, 0, 0],
  [0x21, 0x55, 0, 0],
  [0x21, 0x38, 0x01, 0],
  [0x21, 0x38, 0xff, 0],
];

/** The key write carries the bindings of the first five buttons; the records after them are fixed. */
export const WRITABLE_KEY_COUNT = 5;

export const MACRO_PIECE_SIZE = 56;
export const MACRO_SLOT_SIZE = 2048;

/** Every value goes out reduced to 8 bits; a missing field goes out as 0. */
const byte = (value: unknown): number => Number(value) & 255;

/** The wire's 1-based index of a 0-based field; a field the record lacks stays missing (sent as 0). */
const plusOne = (value: number | undefined): number | undefined => (value === undefined ? undefined : value + 1);

/** A 64-byte frame with the report id and the given data from offset 0. */
export function frameOf(data: ArrayLike<number>): number[] {
  const frame = new Array<number>(FRAME_SIZE).fill(0);
  frame[0] = CONFIG_REPORT_ID;
  for (let k = 0; k < data.length && k + 1 < FRAME_SIZE; k++) frame[k + 1] = byte(data[k]);
  return frame;
}

/** Sets data offset k of a frame. */
function put(frame: number[], offset: number, value: unknown): void {
  frame[offset + 1] = byte(value);
}

export const versionRequest = () => frameOf([Command.VERSION]);
export const mouseInfoRequest = () => frameOf([Command.MOUSE_INFO]);
export const batteryRequest = () => frameOf([Command.BATTERY, 0xa5, 0x0b, 0x2e, 0x01, 0x01, 0x01]);
export const keysRequest = () => frameOf([Command.READ_KEYS, 0xa5, 0x0b, 0x2c]);
export const configRequest = () => frameOf([Command.READ_CONFIG, 0xa5, 0x0b, 0x2e, 0x01, 0x01, 0x01]);
export const statusRequest = () => frameOf([Command.STATUS]);

const KEYS_WRITE_HEAD = [Command.WRITE_KEYS, 0xa5, 0x22, 0x2c, 0x00, 0x00, 0x00];

/** Key write: the first five keys of the list, then the fixed DPI-loop and wheel records. */
export function keysWriteFrame(keys: readonly KeyBinding[]): number[] {
  const frame = frameOf(KEYS_WRITE_HEAD);
  FIXED_KEY_RECORDS.forEach((record, i) => record.forEach((b, j) => put(frame, keyRecordOffset(i) + j, b)));
  keys.slice(0, WRITABLE_KEY_COUNT).forEach((key, i) => {
    [key.type, key.code1, key.code2, key.code3].forEach((b, j) => put(frame, keyRecordOffset(i) + j, b));
  });
  return frame;
}

/** Key reset: the five plain buttons, records 5 to 7 left at zero. */
export function keysResetFrame(): number[] {
  const frame = frameOf(KEYS_WRITE_HEAD);
  FIXED_KEY_RECORDS.slice(0, 5).forEach((record, i) => record.forEach((b, j) => put(frame, keyRecordOffset(i) + j, b)));
  return frame;
}

/** Settings write. Values go out as given; clamping is the screens' business. */
export function configWriteFrame(block: Partial<ConfigBlock>): number[] {
  const frame = frameOf([Command.WRITE_CONFIG, 0xae, 0x0a, 0x2f, 0x01, 0x01, 0x01, 0x00, 0x00]);
  put(frame, ConfigOffset.report_rate, plusOne(block.report_rate));
  put(frame, ConfigOffset.dpi_count, block.dpi_count);
  put(frame, ConfigOffset.dpi_index, plusOne(block.dpi_index));
  DPI_FIELDS.forEach((field, n) => {
    const [lo, hi] = toLE16(Number(block[field] ?? 0));
    put(frame, ConfigOffset.dpi_values + 2 * n, lo);
    put(frame, ConfigOffset.dpi_values + 2 * n + 1, hi);
  });
  put(frame, ConfigOffset.scroll_flag, block.scroll_flag);
  put(frame, ConfigOffset.lod_value, block.lod_value);
  put(frame, ConfigOffset.sensor_flag, block.sensor_flag);
  put(frame, ConfigOffset.key_respond, block.key_respond);
  put(frame, ConfigOffset.sleep_light, block.sleep_light);
  put(frame, ConfigOffset.highspeed_mode, block.highspeed_mode);
  put(frame, ConfigOffset.wake_and_move, (block.wakeup_flag ?? 0) * 16 + (block.move_light_flag ?? 0));
  return frame;
}

/** One macro packet: F0 0D 00 sum, then len, address (LE), 0, and the piece. */
export function macroWriteFrame(piece: ArrayLike<number>, address: number): number[] {
  const [lo, hi] = toLE16(address);
  const packet = [piece.length, lo, hi, 0x00, ...Array.from(piece)];
  const sum = packet.reduce((total, b) => total + byte(b), 0) & 255;
  return frameOf([Command.MACRO_WRITE, 0x00, sum, ...packet]);
}

export const macroCommitFrame = () => frameOf([Command.MACRO_COMMIT, 0xa5, 0x22, 0x00, 0x00, 0x00, 0x05]);

/** The packets that write a macro image into a slot, in order; the commit follows them. */
export function macroImageFrames(image: ArrayLike<number>, slot = 0): number[][] {
  const bytes = Array.from(image);
  const frames: number[][] = [];
  for (let start = 0; start < bytes.length; start += MACRO_PIECE_SIZE) {
    frames.push(macroWriteFrame(bytes.slice(start, start + MACRO_PIECE_SIZE), MACRO_SLOT_SIZE * slot + start));
  }
  return frames;
}
