import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OtaCommandGenerator } from '../../device/firmware/OtaCommandGenerator';
import { OtaError } from '../../device/firmware/OtaError';
import { OtaHidTransport } from '../../device/firmware/OtaHidTransport';
import { OTA_IDENTIFICATION } from '../../device/firmware/identification';
import { otaWorld } from './rig';

const hex = (s: string) => s.split(' ').filter(Boolean).map((b) => parseInt(b, 16));
const bytes = (u: Uint8Array) => Array.from(u);

describe('OtaCommandGenerator', () => {
  it.each([
    ['GET_INFO_TLV', (g: OtaCommandGenerator) => g.cmdGetAllInfo(), '92 00 01 00 03 00 04 00 06 00'],
    ['VERSION', (g: OtaCommandGenerator) => g.cmdGetInfoVersion(), '91 00 01'],
    ['UPDATE', (g: OtaCommandGenerator) => g.cmdGetInfoUpdate(0xffffffff, [0xde, 0xad, 0xbe, 0xef, 0x99]), '91 00 02 ff ff de ad be ef 58 00 00 00'],
    ['start header', (g: OtaCommandGenerator) => g.cmdStartSendHeader(0x12345678, 4096), 'a0 00 78 56 34 12 00 10 00 00'],
    ['resend header', (g: OtaCommandGenerator) => g.cmdReSendHeader(0x1b000, 3584), 'a0 00 00 b0 01 00 00 0e 00 00'],
    ['data header', (g: OtaCommandGenerator) => g.cmdSendDataHeader(), '20 00'],
  ])('%s of a fresh generator reads %s', (_name, make, expected) => {
    expect(bytes(make(new OtaCommandGenerator()))).toEqual(hex(expected));
  });

  it('opens with the identification sequence, which takes no number', () => {
    const g = new OtaCommandGenerator();
    expect(bytes(g.cmdOtaIdentification())).toEqual([...OTA_IDENTIFICATION]);
    expect(g.cmdOtaIdentification()).toHaveLength(7);
    expect(g.cmdGetAllInfo()[1]).toBe(0);
  });

  it('numbers an attempt identification, 00, 01, 02, then the first block from 03', () => {
    const g = new OtaCommandGenerator();
    g.cmdOtaIdentification();
    const seqs = [g.cmdGetAllInfo(), g.cmdGetInfoVersion(), g.cmdGetInfoUpdate(1, [1, 2, 3, 4]), g.cmdStartSendHeader(0, 4096), g.cmdSendDataHeader(), g.cmdSendDataHeader()].map((p) => p[1]);
    expect(seqs).toEqual([0, 1, 2, 3, 4, 5]);
    expect(g.seqNumBlock).toBe(3);
  });

  it('wraps the wire value after 256 numbered commands while the counter counts on', () => {
    const g = new OtaCommandGenerator();
    const wire = Array.from({ length: 258 }, () => g.cmdSendDataHeader()[1]);
    expect(wire[0]).toBe(0);
    expect(wire[255]).toBe(255);
    expect(wire[256]).toBe(0);
    expect(wire[257]).toBe(1);
    expect(g.seqNum).toBe(258);
  });

  it('falls back to the number of the last start header, so a resend repeats the numbers', () => {
    const g = new OtaCommandGenerator();
    for (let i = 0; i < 300; i++) g.cmdSendDataHeader();
    const first = [g.cmdStartSendHeader(0, 4096), g.cmdSendDataHeader(), g.cmdSendDataHeader()].map((p) => p[1]);
    g.fallBack();
    const again = [g.cmdReSendHeader(0, 4096), g.cmdSendDataHeader(), g.cmdSendDataHeader()].map((p) => p[1]);
    expect(again).toEqual(first);
    expect(first).toEqual([300 & 0xff, 301 & 0xff, 302 & 0xff]);
  });

  it('refuses a hash shorter than 4 bytes before the counter moves', () => {
    const g = new OtaCommandGenerator();
    expect(() => g.cmdGetInfoUpdate(1, [1, 2, 3])).toThrow('hashData长度必须至少为4字节');
    expect(g.seqNum).toBe(0);
  });
});

describe('OtaError', () => {
  it('shows the device code in upper-case hexadecimal only when there is one', () => {
    expect(OtaError.TIMEOUT_RECEIVE_RESPONSE.toString()).toBe('等待设备回复超时');
    const error = new OtaError(2000, '设备上报错误');
    error.deviceErrorCode = 0x8a;
    expect(error.toString()).toBe('设备上报错误 (错误代码: 0x8A)');
    expect([OtaError.REPORT_FROM_DEVICE, OtaError.REFUSED_BY_DEVICE, OtaError.TIMEOUT_RECEIVE_RESPONSE, OtaError.DATA_READER_ERROR].map((e) => e.errorCode)).toEqual([2000, 2001, 2002, 3000]);
  });
});

describe('OtaHidTransport framing', () => {
  it.each([
    [10, [10]],
    [62, [62]],
    [63, [62, 1]],
    [240, [62, 62, 62, 54]],
    [60, [60]],
  ])('cuts a payload of %i bytes into pieces of %j', (length, pieces) => {
    const payload = Array.from({ length }, (_, i) => (i * 7 + 1) & 0xff);
    const frames = OtaHidTransport.frames(payload);
    expect(frames.map((f) => f[1])).toEqual(pieces);
    for (const frame of frames) {
      expect(frame).toHaveLength(64);
      expect(frame[0]).toBe(0xab);
      expect(Array.from(frame.slice(2 + frame[1]))).toEqual(new Array(62 - frame[1]).fill(0));
    }
    expect(frames.flatMap((f) => Array.from(f.slice(2, 2 + f[1])))).toEqual(payload);
  });

  it('frames the fresh GET_INFO_TLV request as AB 0A and the request, zero-filled to 64 bytes', () => {
    const [frame] = OtaHidTransport.frames(new OtaCommandGenerator().cmdGetAllInfo());
    expect(Array.from(frame)).toEqual([...hex('ab 0a 92 00 01 00 03 00 04 00 06 00'), ...new Array(52).fill(0)]);
  });

  it.each([
    ['a payload of the given length', 0xab, [5, 1, 2, 3, 4, 5, 0, 0], [1, 2, 3, 4, 5]],
    ['nothing for a length byte past the data', 0xab, [6, 1, 2, 3, 4, 5], undefined],
    ['nothing for an empty report', 0xab, [], undefined],
    ['nothing for another report id', 0xf0, [2, 1, 2], undefined],
  ])('takes from an input report %s', (_name, reportId, data, expected) => {
    const transport = new OtaHidTransport();
    const got: number[][] = [];
    transport.setOnDataReceived((p) => got.push(Array.from(p)));
    transport.handleInputReport({ reportId, data: new DataView(Uint8Array.from(data).buffer), device: undefined as never });
    expect(got).toEqual(expected ? [expected] : []);
  });
});

describe('OtaHidTransport on the simulated mouse', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('refuses to send before it has a device', async () => {
    await expect(new OtaHidTransport().sendPayload([1, 2, 3])).rejects.toThrow('设备未连接');
  });

  it('falls back to the 63-byte form for every piece, starting each again with the 64-byte form', async () => {
    const { address, firmware, sim } = otaWorld({ rejectLongForm: true });
    const transport = new OtaHidTransport();
    await transport.findDevice(address);
    const ota = sim.product().ota!;
    const sizes: number[] = [];
    const original = ota.sendReport.bind(ota);
    ota.sendReport = (id, data) => {
      sizes.push((data as Uint8Array).byteLength);
      return original(id, data);
    };
    await transport.sendPayload(OTA_IDENTIFICATION);
    await transport.sendPayload(new OtaCommandGenerator().cmdGetAllInfo());
    expect(sizes).toEqual([64, 63, 64, 63]);
    expect(firmware.reports).toEqual({ long: 0, short: 2 });
    expect(firmware.commands.map((c) => c.code)).toEqual([OTA_IDENTIFICATION[0], 0x92]);
    await transport.disconnect();
  });

  it('fails with both rejections named when neither form is taken, and sends no further piece', async () => {
    const { address, sim } = otaWorld();
    const transport = new OtaHidTransport();
    await transport.findDevice(address);
    const ota = sim.product().ota!;
    let calls = 0;
    ota.sendReport = async (_id, data) => {
      calls++;
      throw new Error((data as Uint8Array).byteLength === 64 ? 'long refused' : 'short refused');
    };
    await expect(transport.sendPayload(new Uint8Array(100))).rejects.toThrow('发送数据失败: long refused (尝试不包含 Report ID 也失败: short refused)');
    expect(calls).toBe(2);
    await transport.disconnect();
  });

  it('never interleaves the pieces of two payloads sent without awaiting', async () => {
    const { address, sim } = otaWorld();
    const transport = new OtaHidTransport();
    await transport.findDevice(address);
    const ota = sim.product().ota!;
    const seen: number[] = [];
    ota.sendReport = async (_id, data) => {
      await Promise.resolve();
      seen.push((data as Uint8Array)[2]);
    };
    const a = new Uint8Array(200).fill(0xaa);
    const b = new Uint8Array(200).fill(0xbb);
    await Promise.all([transport.sendPayload(a), transport.sendPayload(b)]);
    expect(seen).toEqual([0xaa, 0xaa, 0xaa, 0xaa, 0xbb, 0xbb, 0xbb, 0xbb]);
    await transport.disconnect();
  });

  it('on disconnect removes its listener and closes only a device it opened itself', async () => {
    const { address, sim } = otaWorld();
    const ota = sim.product().ota!;
    const first = new OtaHidTransport();
    await first.findDevice(address);
    expect(ota.opened).toBe(true);
    expect(ota.listenerCount).toBe(1);
    // A second transport finds the interface already open and must leave it so.
    const second = new OtaHidTransport();
    await second.findDevice(address);
    expect(ota.listenerCount).toBe(2);
    await second.disconnect();
    expect(ota.opened).toBe(true);
    expect(ota.listenerCount).toBe(1);
    await first.disconnect();
    expect(ota.opened).toBe(false);
    expect(ota.listenerCount).toBe(0);
    expect(first.getIsConnected()).toBe(false);
    expect(first.getProductName()).toBe('');
  });

  it('fails when the update interface is not attached', async () => {
    const { address, sim } = otaWorld();
    sim.hid.detach(sim.product().ota!);
    await expect(new OtaHidTransport().findDevice(address)).rejects.toThrow('No device found');
  });
});
