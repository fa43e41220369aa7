import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerDevice } from '../../device/hid/HidRegistry';
import { bytesToAscii, highByte, lowByte, readLE16, toLE16 } from '../../device/transport/bytes';
import { CommandTransport } from '../../device/transport/CommandTransport';
import { makeDevice, settle } from './helpers';

/** A device whose output reports the test answers by hand. */
async function rig() {
  const device = makeDevice();
  const writes: number[][] = [];
  device.onOutputReport = (id, data) => writes.push([id, ...data]);
  const { address } = registerDevice(device);
  const transport = new CommandTransport(address);
  await transport.getHID().openPromise;
  return { device, writes, transport, address };
}

describe('CommandTransport', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_750_000_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it('pads a command to a 64-byte frame: report id in byte 0, data after it', async () => {
    const { device, writes, transport } = await rig();
    const answer = transport.sendDeviceData([0xf0, 0x0e, 0xa5, 0x0b, 0x2e, 1, 1, 1, 0]);
    await settle();
    expect(writes).toHaveLength(1);
    expect(writes[0]).toHaveLength(64);
    expect(writes[0].slice(0, 9)).toEqual([0xf0, 0x0e, 0xa5, 0x0b, 0x2e, 1, 1, 1, 0]);
    expect(writes[0].slice(9)).toEqual(new Array(55).fill(0));
    device.deliverInputReport(0xf0, [0x0e, 7]);
    await expect(answer).resolves.toEqual([0x0e, 7]);
  });

  it('writes queued commands in order, each only after the previous answer', async () => {
    const { device, writes, transport } = await rig();
    const first = transport.sendDeviceData([0xf0, 1]);
    const second = transport.getDeviceData([0xf0, 2]);
    await settle();
    expect(writes.map((w) => w[1])).toEqual([1]);
    device.deliverInputReport(0xf0, [0x81]);
    await settle();
    expect(writes.map((w) => w[1])).toEqual([1, 2]);
    device.deliverInputReport(0xf0, [0x82]);
    await expect(first).resolves.toEqual([0x81]);
    await expect(second).resolves.toEqual([0x82]);
  });

  it('moves on after 500 ms without an answer, resolving that command with an empty list', async () => {
    const { writes, transport } = await rig();
    const first = transport.sendDeviceData([0xf0, 1]);
    transport.sendDeviceData([0xf0, 2]);
    await vi.advanceTimersByTimeAsync(499);
    expect(writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(first).resolves.toEqual([]);
    await settle();
    expect(writes).toHaveLength(2);
  });

  it('a failed write is logged, reported as not sent and not read for; the queue goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { device, writes, transport } = await rig();
    device.onOutputReport = () => {
      throw new Error('unplugged');
    };
    const outcome = transport.sendCommand([0xf0, 0x04]);
    await settle();
    await expect(outcome).resolves.toEqual({ sent: false, answer: [] });
    expect(error).toHaveBeenCalled();
    device.onOutputReport = (id, data) => writes.push([id, ...data]);
    const next = transport.sendCommand([0xf0, 0x04]);
    await settle();
    device.deliverInputReport(0xf0, [0x04, 0x31]);
    await expect(next).resolves.toEqual({ sent: true, answer: [0x04, 0x31] });
    error.mockRestore();
  });

  it('a sent command that gets no answer still counts as sent', async () => {
    const { transport } = await rig();
    const outcome = transport.sendCommand([0xf0, 0x09]);
    await vi.advanceTimersByTimeAsync(500);
    await expect(outcome).resolves.toEqual({ sent: true, answer: [] });
  });

  it('a write that never settles counts as failed and the queue goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { device, writes, transport } = await rig();
    const stuck = vi.spyOn(device, 'sendReport').mockReturnValueOnce(new Promise(() => {}));
    const first = transport.sendDeviceData([0xf0, 1]);
    transport.sendDeviceData([0xf0, 2]);
    await vi.advanceTimersByTimeAsync(2000 + 500);
    await expect(first).resolves.toEqual([]);
    stuck.mockRestore();
    await settle();
    expect(writes.map((w) => w[1])).toEqual([2]);
    error.mockRestore();
  });

  it.each([
    ['lands', true],
    ['is refused', false],
  ])('a send that settles after the bound and then %s: not sent in time, and its late word says so', async (_name, lands) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { device, writes, transport } = await rig();
    let settleLate!: (ok: boolean) => void;
    const slow = new Promise<void>((resolve, reject) => (settleLate = (ok) => (ok ? resolve() : reject(new Error('refused')))));
    const stuck = vi.spyOn(device, 'sendReport').mockReturnValueOnce(slow);
    const first = transport.sendCommand([0xf0, 1]);
    transport.sendDeviceData([0xf0, 2]);
    await vi.advanceTimersByTimeAsync(2000 + 10);
    const outcome = await first;
    expect(outcome).toMatchObject({ sent: false, answer: [] });
    // The queue did not wait for the slow send.
    stuck.mockRestore();
    await settle();
    expect(writes.map((w) => w[1])).toEqual([2]);
    settleLate(lands);
    await expect(outcome.late).resolves.toBe(lands);
    error.mockRestore();
  });

  it('a send that settles in time carries no late word', async () => {
    const { device, transport } = await rig();
    const outcome = transport.sendCommand([0xf0, 1]);
    await settle();
    device.deliverInputReport(0xf0, [1]);
    const done = await outcome;
    expect(done.sent).toBe(true);
    expect(done.late).toBeUndefined();
  });

  it('shares one queue between transports of the same address', async () => {
    const { device, writes, transport, address } = await rig();
    const other = new CommandTransport(address);
    expect(other.getHID()).toBe(transport.getHID());
    expect(other.commandQueueWrapper).toBe(transport.commandQueueWrapper);
    transport.sendDeviceData([0xf0, 1]);
    const second = other.sendDeviceData([0xf0, 2]);
    await settle();
    expect(writes).toHaveLength(1);
    device.deliverInputReport(0xf0, [1]);
    await settle();
    expect(writes).toHaveLength(2);
    device.deliverInputReport(0xf0, [2]);
    await expect(second).resolves.toEqual([2]);
  });

  it('runs the queues of different addresses independently', async () => {
    const a = await rig();
    const b = await rig();
    a.transport.sendDeviceData([0xf0, 1]);
    b.transport.sendDeviceData([0xf0, 2]);
    await settle();
    expect([a.writes.length, b.writes.length]).toEqual([1, 1]);
  });

  it('rejects a command that cannot be carried out, and goes on with the next', async () => {
    const { device, transport } = await rig();
    const poisoned = {
      length: 1,
      get 0(): number {
        throw new Error('bad bytes');
      },
    };
    const bad = transport.sendDeviceData(poisoned);
    const good = transport.sendDeviceData([0xf0, 4]);
    await expect(bad).rejects.toThrow('bad bytes');
    await settle();
    device.deliverInputReport(0xf0, [4]);
    await expect(good).resolves.toEqual([4]);
    await settle();
    expect(transport.commandQueueWrapper.isFlushing).toBe(false);
  });

  it.each([
    ['a DPI status report', 0xf0, [0xfa, 0, 0, 0, 0, 0, 0, 0, 2, 4]],
    ['a battery report', 0xf0, [0x30, 0, 0, 0, 0, 0, 0, 55, 0]],
    ['a report of a foreign id', 0x13, [0x0e, 1, 2]],
    ['a report that does not echo', 0xf0, [0x08, 1, 2]],
  ])('does not take %s during the wait for the settings answer', async (_name, reportId, report) => {
    const { device, transport } = await rig();
    const answer = transport.sendDeviceData([0xf0, 0x0e]);
    await vi.advanceTimersByTimeAsync(10);
    device.deliverInputReport(reportId, report);
    device.deliverInputReport(0xf0, [0x0e, 9]);
    await expect(answer).resolves.toEqual([0x0e, 9]);
  });

  it('takes an answer delivered while the write is still settling', async () => {
    const { device, transport } = await rig();
    const send = device.sendReport.bind(device);
    // The answer comes at once; the write settles 5 ms later.
    vi.spyOn(device, 'sendReport').mockImplementation(async (id, data) => {
      await send(id, data);
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    device.onOutputReport = (_id, data) => device.deliverInputReport(0xf0, [data[0], 0x42]);
    const answer = transport.sendDeviceData([0xf0, 0x0e]);
    await vi.advanceTimersByTimeAsync(5);
    await expect(answer).resolves.toEqual([0x0e, 0x42]);
  });

  it('never takes a report buffered before the write began', async () => {
    const { device, transport } = await rig();
    device.deliverInputReport(0xf0, [0x0e, 0x01]);
    const answer = transport.sendDeviceData([0xf0, 0x0e]);
    await vi.advanceTimersByTimeAsync(500);
    await expect(answer).resolves.toEqual([]);
  });
});

describe('byte helpers', () => {
  it.each([
    ['readLE16([0x20, 0x03])', () => readLE16([0x20, 0x03]), 800],
    ['toLE16(800)', () => toLE16(800), [0x20, 0x03]],
    ['lowByte(50000)', () => lowByte(50000), 0x50],
    ['highByte(50000)', () => highByte(50000), 0xc3],
    ['bytesToAscii([0x56, 0x33])', () => bytesToAscii([0x56, 0x33]), ['V', '3']],
    ['bytesToAscii([])', () => bytesToAscii([]), []],
  ])('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it.each([[256], [1.5], [-1]])('bytesToAscii([%s]) throws', (value) => {
    expect(() => bytesToAscii([value])).toThrow('无效的 ASCII 值: ' + value + '（必须是 0-255 的整数）');
  });
});
