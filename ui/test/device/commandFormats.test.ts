import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  blankAnswerBlock,
  connectModeOf,
  decodeConfig,
  decodeKeys,
  decodeMouseInfo,
  decodeUnsolicited,
  decodeVersion,
  validateDpiValue,
} from '../../device/commands/decoders';
import {
  batteryRequest,
  configRequest,
  configWriteFrame,
  keysRequest,
  keysResetFrame,
  keysWriteFrame,
  macroCommitFrame,
  macroImageFrames,
  mouseInfoRequest,
  versionRequest,
} from '../../device/commands/frames';
import { MouseDevice } from '../../device/commands/MouseDevice';
import type { ConfigBlock, MouseKey } from '../../device/commands/types';
import { registerDevice } from '../../device/hid/HidRegistry';
import { CommandTransport } from '../../device/transport/CommandTransport';
import { makeDevice } from './helpers';

/** An answer (data offsets) with the given bytes set; 63 bytes like the mouse's reports. */
function answer(bytes: Record<number, number>): number[] {
  const data = new Array(63).fill(0);
  for (const [offset, value] of Object.entries(bytes)) data[Number(offset)] = value;
  return data;
}

/** Data offsets of a frame (frame byte k + 1). */
const data = (frame: number[]) => frame.slice(1);

describe('request frames', () => {
  it.each([
    ['version', versionRequest(), [0x04]],
    ['mouse information', mouseInfoRequest(), [0x52]],
    ['battery', batteryRequest(), [0x30, 0xa5, 0x0b, 0x2e, 0x01, 0x01, 0x01]],
    ['keys', keysRequest(), [0x08, 0xa5, 0x0b, 0x2c]],
    ['settings', configRequest(), [0x0e, 0xa5, 0x0b, 0x2e, 0x01, 0x01, 0x01]],
    ['macro commit', macroCommitFrame(), [0x10, 0xa5, 0x22, 0x00, 0x00, 0x00, 0x05]],
  ])('%s: report id 0xF0, then the command bytes and zeros', (_name, frame, bytes) => {
    expect(frame).toHaveLength(64);
    expect(frame[0]).toBe(0xf0);
    expect(data(frame)).toEqual([...bytes, ...new Array(63 - bytes.length).fill(0)]);
  });
});

const sampleBlock: ConfigBlock = {
  light_mode: 2,
  report_rate: 3,
  dpi_index: 1,
  dpi_flag: 9,
  dpi_count: 4,
  dpi1_value: 800,
  dpi2_value: 1600,
  dpi3_value: 2400,
  dpi4_value: 3200,
  dpi5_value: 6400,
  dpi6_value: 50000,
  scroll_flag: 1,
  lod_value: 2,
  sensor_flag: 1,
  key_respond: 8,
  sleep_light: 30,
  highspeed_mode: 1,
  wakeup_flag: 1,
  move_light_flag: 3,
};

describe('settings write', () => {
  it('puts every field at its offset and leaves light_mode and dpi_flag out', () => {
    const d = data(configWriteFrame(sampleBlock));
    expect(d.slice(0, 9)).toEqual([0x0f, 0xae, 0x0a, 0x2f, 0x01, 0x01, 0x01, 0x00, 0x00]);
    expect(d.slice(9, 12)).toEqual([4, 4, 2]);
    expect(d.slice(12, 24)).toEqual([0x20, 0x03, 0x40, 0x06, 0x60, 0x09, 0x80, 0x0c, 0x00, 0x19, 0x50, 0xc3]);
    expect(d.slice(24, 47)).toEqual(new Array(23).fill(0));
    expect(d.slice(47, 54)).toEqual([1, 2, 1, 8, 30, 1, 0x13]);
    expect(d.slice(54)).toEqual(new Array(9).fill(0));
  });

  it.each([
    ['a block without the wake-up nibbles writes offset 53 as 0', { wakeup_flag: undefined, move_light_flag: undefined }, 53, 0],
    ['wakeup 1, move 0 writes 0x10', { wakeup_flag: 1, move_light_flag: 0 }, 53, 0x10],
    ['values are reduced to 8 bits', { sleep_light: 256 + 7 }, 51, 7],
    ['report_rate -1 (read from a 0 byte) writes 0', { report_rate: -1 }, 9, 0],
  ])('%s', (_name, change, offset, expected) => {
    const d = data(configWriteFrame({ ...sampleBlock, ...change }));
    expect(d[offset]).toBe(expected);
  });

  it.each([
    ['lod_value', 48],
    ['dpi_count', 10],
    ['report_rate', 9],
    ['dpi_index', 11],
    ['dpi3_value', 16],
  ] as const)('sends %s as 0 when the record lacks it', (field, offset) => {
    const partial: Partial<ConfigBlock> = { ...sampleBlock };
    delete partial[field];
    expect(data(configWriteFrame(partial))[offset]).toBe(0);
  });
});

describe('settings read', () => {
  const normal = answer({
    0: 0x0e, 8: 2, 9: 4, 10: 5, 11: 3,
    12: 0x20, 13: 0x03, 14: 0x40, 15: 0x06, 16: 30, 17: 0, 18: 0x60, 19: 0xea, 20: 0x80, 21: 0x0c, 22: 0x00, 23: 0x19,
    47: 1, 48: 2, 49: 1, 50: 8, 51: 30, 52: 1, 53: 0x10,
  });

  it('decodes every field, clamping DPI values, in the order a block read from the mouse carries them', () => {
    const block = decodeConfig(normal)!;
    expect(block).toEqual({
      light_mode: 2, report_rate: 3, dpi_index: 2, dpi_flag: 5, dpi_count: 5,
      dpi1_value: 800, dpi2_value: 1600, dpi3_value: 50, dpi4_value: 50000, dpi5_value: 3200, dpi6_value: 6400,
      scroll_flag: 1, lod_value: 2, sensor_flag: 1, key_respond: 8, sleep_light: 30, highspeed_mode: 1,
      wakeup_flag: 1, move_light_flag: 0,
    });
    expect(Object.keys(block)).toEqual(Object.keys(blankAnswerBlock()));
  });

  it.each([
    ['byte 11 = 1', { 11: 1 }, 'dpi_index', 0],
    ['byte 11 = 0', { 11: 0 }, 'dpi_index', 0],
    ['byte 9 = 0', { 9: 0 }, 'report_rate', -1],
    ['byte 53 = 0x2A', { 53: 0x2a }, 'move_light_flag', 0x0a],
  ])('%s', (_name, change, field, expected) => {
    const block = decodeConfig([...normal.map((b, i) => (i in change ? (change as Record<number, number>)[i] : b))])!;
    expect(block[field as keyof ConfigBlock]).toBe(expected);
  });

  it.each([
    ['00 00 00', 0x00],
    ['FF FF FF', 0xff],
  ])('bytes 13 to 15 all %s give the blank-answer block whatever else the answer holds', (_name, fill) => {
    const blank = answer({ 0: 0x0e, 9: 2, 11: 5, 12: 0x99, 13: fill, 14: fill, 15: fill, 51: 77 });
    expect(decodeConfig(blank)).toEqual({
      light_mode: 0, report_rate: 3, dpi_index: 2, dpi_flag: 6, dpi_count: 6,
      dpi1_value: 800, dpi2_value: 1600, dpi3_value: 2400, dpi4_value: 3200, dpi5_value: 5000, dpi6_value: 12000,
      scroll_flag: 0, lod_value: 1, sensor_flag: 53, key_respond: 8, sleep_light: 10, highspeed_mode: 0,
      wakeup_flag: 1, move_light_flag: 0,
    });
  });

  it('gives no result for another echo or an empty answer', () => {
    expect(decodeConfig([0x08, ...normal.slice(1)])).toBeUndefined();
    expect(decodeConfig([])).toBeUndefined();
  });

  it('survives a round trip through the write frame', () => {
    const written = data(configWriteFrame(sampleBlock));
    const echoed = [0x0e, ...written.slice(1)];
    echoed[8] = 2;
    const { dpi_flag: _f, ...rest } = sampleBlock;
    expect(decodeConfig(echoed)).toEqual({ ...rest, dpi_flag: sampleBlock.dpi_count });
  });
});

describe('key write and reset', () => {
  const key = (i: number, type: number, code1: number, code2 = 0, code3 = 0): MouseKey => ({
    index: i, keyValue: i, keyName: '', lang: '', type, code1, code2, code3,
  });
  const records = (frame: number[]) => Array.from({ length: 8 }, (_, i) => data(frame).slice(7 + 4 * i, 11 + 4 * i));

  it('sends the first five keys of a ten-key list and the fixed DPI-loop and wheel records', () => {
    const keys = Array.from({ length: 10 }, (_, i) => key(i, 0x10, i, 4 + i, 0));
    keys[2] = key(2, 0x70, 3, 0, 4);
    const frame = keysWriteFrame(keys);
    expect(data(frame).slice(0, 7)).toEqual([0x09, 0xa5, 0x22, 0x2c, 0, 0, 0]);
    expect(records(frame)).toEqual([
      [0x10, 0, 4, 0], [0x10, 1, 5, 0], [0x70, 3, 0, 4], [0x10, 3, 7, 0], [0x10, 4, 8, 0],
      [0x21, 0x55, 0, 0], [0x21, 0x38, 0x01, 0], [0x21, 0x38, 0xff, 0],
    ]);
    expect(data(frame).slice(39)).toEqual(new Array(24).fill(0));
  });

  it('always sends the DPI button as DPI loop, even when the sixth key says otherwise', () => {
    const keys = Array.from({ length: 6 }, (_, i) => key(i, 0x20, 1 << i));
    keys[5] = key(5, 0x10, 0, 4);
    expect(records(keysWriteFrame(keys))[5]).toEqual([0x21, 0x55, 0, 0]);
  });

  it('resets the five buttons and leaves records 5 to 7 at zero', () => {
    expect(records(keysResetFrame())).toEqual([
      [0x20, 1, 0, 0], [0x20, 2, 0, 0], [0x20, 4, 0, 0], [0x20, 8, 0, 0], [0x20, 16, 0, 0],
      [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0],
    ]);
  });

  it('reads six keys from offsets 7 + 4i, or nothing for another echo', () => {
    const bytes = answer({ 0: 0x08 });
    for (let i = 0; i < 8; i++) bytes.splice(7 + 4 * i, 4, 0x20, 1 << i, i, 0);
    const keys = decodeKeys(bytes)!;
    expect(keys).toHaveLength(6);
    expect(keys[4]).toEqual({ index: 4, keyValue: 4, keyName: '', lang: '', type: 0x20, code1: 16, code2: 4, code3: 0 });
    expect(decodeKeys([0x0e, ...bytes.slice(1)])).toBeUndefined();
    expect(decodeKeys([])).toBeUndefined();
  });
});

describe('version text', () => {
  const ascii = (s: string) => Array.from(s, (c) => c.charCodeAt(0));
  it.each([
    ['echo, 3.1.2 and zeros', [0x04, ...ascii('3.1.2'), 0, 0, 0], '3.1.2'],
    ['a six-character version keeps its last five', [0x04, ...ascii('13.1.2')], '3.1.2'],
    ['zeros between the characters are dropped', [0x04, 0x33, 0, 0x2e, 0x31, 0, 0x2e, 0x32], '3.1.2'],
    ['the echo never counts, even when fewer than five follow it', [0x04, ...ascii('1.9')], '1.9'],
    ['a report without the echo gives no version', [0x30, 0, 0, 0, 0, 0, 0, 0x35], ''],
    ['an empty answer', [], ''],
  ])('%s', (_name, bytes, expected) => {
    expect(decodeVersion(bytes)).toBe(expected);
  });
});

describe('mouse information', () => {
  const info = '20251225190600-Q417-3311';
  const withInfo = (echo: number, text: string) => {
    const bytes = answer({ 0: echo });
    Array.from(text).forEach((c, i) => (bytes[8 + i] = c.charCodeAt(0)));
    return bytes;
  };
  it.each([
    ['the 24 characters at offsets 8 to 31', withInfo(0x52, info), info],
    ['zero bytes inside are kept', withInfo(0x52, '2025\u0000\u0000'), '2025' + '\u0000'.repeat(20)],
    ['a zero byte 8 gives an empty text', withInfo(0x52, '\u0000abc'), ''],
    ['another echo gives an empty text', withInfo(0x53, info), ''],
    ['an empty answer gives an empty text', [], ''],
  ])('%s', (_name, bytes, expected) => {
    expect(decodeMouseInfo(bytes)).toBe(expected);
  });

  it('logs a short answer that cannot be decoded and gives an empty text', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(decodeMouseInfo([0x52, 0, 0, 0, 0, 0, 0, 0, 0x41])).toBe('');
    expect(error).toHaveBeenCalledWith('获取鼠标信息失败:', expect.any(Error));
    error.mockRestore();
  });
});

describe('unsolicited reports', () => {
  it.each([
    ['0xFA: DPI level and polling rate, 0-based', answer({ 0: 0xfa, 8: 3, 9: 4 }), { name: 'statu', record: { dpi: 2, reportRate: 3 } }],
    ['0xFA with byte 8 = 0xD0 raises nothing', answer({ 0: 0xfa, 8: 0xd0, 9: 4 }), undefined],
    ['0xED: the status byte', answer({ 0: 0xed, 7: 1 }), { name: 'mouse_status', record: { mouse_status: 1 } }],
    ['0x30: battery and charging', answer({ 0: 0x30, 7: 64, 8: 1 }), { name: 'battery', record: { battery: 64, charge_flag: 1 } }],
    ['0x13 E2: pairing', answer({ 0: 0x13, 1: 0xe2 }), { name: 'match', record: {} }],
    ['0x13 with another byte 1 raises nothing', answer({ 0: 0x13, 1: 0xe1 }), undefined],
    ['any other report raises nothing', answer({ 0: 0x0e }), undefined],
  ])('%s', (_name, bytes, expected) => {
    expect(decodeUnsolicited(bytes)).toEqual(expected);
  });
});

describe('connection mode', () => {
  it.each([
    [0xa8a4, 0x4001, 'KORVELINE J7', '有线连接'],
    [0xa8a5, 0x4002, 'USB DONGLE', '2.4G连接'],
    [0x3837, 0x418c, 'Y6 V2', '有线连接'],
    [0x3837, 0x418d, 'Y6 V2', '2.4G连接'],
    [0xa8a4, 0x418c, 'Y6 V2 mouse', '2.4G连接'],
    [0x3837, 0x4013, 'D5k Pro', '有线连接'],
    [0x3837, 0x4012, 'D5k Pro', '2.4G连接'],
    [0x3837, 0x4012, 'D5k', '有线连接'],
    [0x3837, 0x4013, 'D5k', '2.4G连接'],
    [0xa8a4, -1, '', '有线连接'],
  ])('vid %i pid %i %j: %s', (vid, pid, name, expected) => {
    expect(connectModeOf(vid, pid, name)).toBe(expected);
  });
});

describe('validateDpiValue', () => {
  it.each([
    [30, 50],
    [50, 50],
    [800, 800],
    [50000, 50000],
    [60000, 50000],
    [Number.NaN, 50],
    ['800', 50],
  ])('%s -> %s', (value, expected) => {
    expect(validateDpiValue(value)).toBe(expected);
  });
});

describe('macro packets', () => {
  it('cuts an image into 56-byte packets with their sums and consecutive addresses', () => {
    // The one-macro image of "keydown KeyA, 30 ms, keyup KeyA".
    const image = [0x44, 0x00, ...new Array(62).fill(0), 0x00, 0x00, 0x80, 0x00, 0x1e, 0x00, 0x42, 0x04, 0x02, 0x00, 0x82, 0x04];
    const frames = macroImageFrames(image);
    expect(frames.map((f) => f.slice(0, 8))).toEqual([
      [0xf0, 0x0d, 0x00, 0x7c, 0x38, 0x00, 0x00, 0x00],
      [0xf0, 0x0d, 0x00, 0xb8, 0x14, 0x38, 0x00, 0x00],
    ]);
    expect(frames[1].slice(8, 28)).toEqual(image.slice(56));
    expect(macroImageFrames(new Array(112).fill(1))).toHaveLength(2);
    expect(macroImageFrames(new Array(68).fill(0), 1)[0].slice(5, 7)).toEqual([0x00, 0x08]);
  });
});

describe('MouseDevice listeners', () => {
  afterEach(() => vi.useRealTimers());

  function mouseOver() {
    const device = makeDevice();
    const transport = new CommandTransport(registerDevice(device).address);
    return { device, mouse: new MouseDevice(transport) };
  }

  it('calls only the first entry of an event name, for every report', async () => {
    const { device, mouse } = mouseOver();
    await mouse.api.getHID().openPromise;
    const first = vi.fn();
    const second = vi.fn();
    mouse.on('statu', first);
    mouse.on('statu', second);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    device.deliverInputReport(0xf0, answer({ 0: 0xfa, 8: 2, 9: 4 }));
    device.deliverInputReport(0xf0, answer({ 0: 0xfa, 8: 1, 9: 1 }));
    expect(first.mock.calls).toEqual([[{ dpi: 1, reportRate: 3 }], [{ dpi: 0, reportRate: 0 }]]);
    expect(second).not.toHaveBeenCalled();
    vi.restoreAllMocks();
  });

  it('a newer MouseDevice over the same device takes the reports over', async () => {
    const { device, mouse } = mouseOver();
    await mouse.api.getHID().openPromise;
    const newer = new MouseDevice(mouse.api);
    const old = vi.fn();
    const current = vi.fn();
    mouse.on('battery', old);
    newer.on('battery', current);
    device.deliverInputReport(0xf0, answer({ 0: 0x30, 7: 50 }));
    expect(old).not.toHaveBeenCalled();
    expect(current).toHaveBeenCalledWith({ battery: 50, charge_flag: 0 });
  });

  it('the battery request completes from the next 0x30 report and removes every "battery" entry', async () => {
    const { device, mouse } = mouseOver();
    await mouse.api.getHID().openPromise;
    const info = mouse.getBatteryInfo();
    mouse.on('battery', () => {});
    device.deliverInputReport(0xf0, answer({ 0: 0x30, 7: 71, 8: 1 }));
    await expect(info).resolves.toEqual({ battery_value: 71, charge_flag: 1 });
    expect(mouse.onListeners.filter((l) => l.name === 'battery')).toEqual([]);
  });

  it('an earlier "battery" entry keeps the request from completing by a report; it gives up with no reading', async () => {
    vi.useFakeTimers();
    const { device, mouse } = mouseOver();
    await mouse.api.getHID().openPromise;
    const permanent = vi.fn();
    mouse.on('battery', permanent);
    let settled = false;
    const info = mouse.getBatteryInfo().finally(() => (settled = true));
    device.deliverInputReport(0xf0, answer({ 0: 0x30, 7: 71 }));
    await vi.advanceTimersByTimeAsync(1500);
    expect(settled).toBe(false);
    expect(permanent).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    await expect(info).resolves.toBeNull();
    expect(mouse.onListeners).toHaveLength(1);
  });
});
