import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HidDeviceHandle, REPORT_BUFFER_CAP, reportBuffers } from '../../device/hid/HidDeviceHandle';
import { registerDevice } from '../../device/hid/HidRegistry';
import { makeDevice } from './helpers';

const T0 = 1_750_000_000_000;

async function openHandle() {
  const device = makeDevice();
  const { address } = registerDevice(device);
  const handle = new HidDeviceHandle(address);
  await handle.openPromise;
  return { device, handle, address };
}

describe('the read rule', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => vi.useRealTimers());

  it('returns a report of the read\'s starting millisecond but never one from an earlier millisecond', async () => {
    const { device, handle } = await openHandle();
    device.deliverInputReport(0xf0, [1]);
    vi.setSystemTime(T0 + 1);
    device.deliverInputReport(0xf0, [2]);
    await expect(handle.readP()).resolves.toEqual([2]);
  });

  it('takes the older of two same-millisecond reports; the other is dropped by a read a millisecond later', async () => {
    const { device, handle } = await openHandle();
    device.deliverInputReport(0xf0, [1]);
    device.deliverInputReport(0xf0, [2]);
    await expect(handle.readP()).resolves.toEqual([1]);

    vi.setSystemTime(T0 + 1);
    const late = handle.readP();
    await vi.advanceTimersByTimeAsync(500);
    await expect(late).resolves.toEqual([]);
  });

  it('keeps the second same-millisecond report for a read that starts in that millisecond', async () => {
    const { device, handle } = await openHandle();
    device.deliverInputReport(0xf0, [1]);
    device.deliverInputReport(0xf0, [2]);
    await handle.readP();
    await expect(handle.readP()).resolves.toEqual([2]);
  });

  it('hands the next report to a waiting read, whatever its report id, without the id', async () => {
    const { device, handle } = await openHandle();
    const read = handle.readP();
    await vi.advanceTimersByTimeAsync(100);
    device.deliverInputReport(0x13, [0xaa, 0xbb]);
    await expect(read).resolves.toEqual([0xaa, 0xbb]);
  });

  it('yields an empty list after 500 ms; the next report goes to the expired waiter and is lost', async () => {
    const { device, handle } = await openHandle();
    const expired = handle.readP();
    await vi.advanceTimersByTimeAsync(500);
    await expect(expired).resolves.toEqual([]);
    device.deliverInputReport(0xf0, [9]); // taken by the stale waiter

    const next = handle.readP();
    device.deliverInputReport(0xf0, [10]);
    await expect(next).resolves.toEqual([10]);
  });

  it('drops an earlier waiter uncalled when a new read starts', async () => {
    const { device, handle } = await openHandle();
    const first = vi.fn();
    handle.read(first);
    const second = vi.fn();
    handle.read(second);
    device.deliverInputReport(0xf0, [5]);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(undefined, [5]);
  });

  it('shares buffers by address: a second handle reads what the first one\'s listener buffered', async () => {
    const { device, address } = await openHandle();
    const second = new HidDeviceHandle(address);
    device.deliverInputReport(0xf0, [7]);
    await expect(second.readP()).resolves.toEqual([7]);
    expect(device.openCalls).toBe(1);
    expect(device.listenerCount).toBe(1);
  });

  it('caps the buffer of an address that nobody reads', async () => {
    const { device, address } = await openHandle();
    for (let i = 0; i < REPORT_BUFFER_CAP + 10; i++) device.deliverInputReport(0xf0, [i]);
    const buffer = reportBuffers.get(address)!;
    expect(buffer).toHaveLength(REPORT_BUFFER_CAP);
    expect(buffer[buffer.length - 1].message).toEqual([REPORT_BUFFER_CAP + 9]);
  });
});
