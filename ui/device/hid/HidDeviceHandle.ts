import { READ_TIMEOUT_MS } from './constants';
import { HidRegistry, type HidDeviceRecord } from './HidRegistry';
import { reportDataBytes, type HidDeviceLike, type HidInputReportListener } from './webhid';

export interface BufferedReport {
  /** Arrival time in whole milliseconds. */
  currTime: number;
  /** Data bytes of the report, without the report id. */
  message: number[];
}

export type ReadCallback = (error: undefined, data: number[]) => void;

/**
 * Input reports and read waiters belong to the address, not to a handle, and
 * outlive route changes: a handle made later for an open device reads through
 * the listener of the handle that opened it.
 */
export const reportBuffers = new Map<string, BufferedReport[]>();
export const readWaiters = new Map<string, ((data: number[]) => void)[]>();

/**
 * Only reports of a read's starting millisecond are ever returned, so a longer
 * backlog is dead weight; the cap keeps a mouse that chatters while nobody
 * reads from growing the buffer without end.
 */
export const REPORT_BUFFER_CAP = 64;

/** Opens in progress, so that a second handle made meanwhile neither opens again nor adds a listener. */
const pendingOpens = new WeakMap<HidDeviceLike, Promise<void>>();

export class HidDeviceHandle {
  interface = -1;
  vendorId = -1;
  productId = -1;
  productName = '';
  address = '';
  openPromise: Promise<void> = Promise.resolve();
  _hidDevice: HidDeviceRecord | undefined;

  constructor(address: string) {
    this._hidDevice = HidRegistry.hid_cache.get(address);
    const record = this._hidDevice;
    if (!record) return;
    this.vendorId = record.vendorId;
    this.productId = record.productId;
    this.address = record.address;
    this.interface = record.interface;
    this.productName = record.productName;
    if (!reportBuffers.has(this.address)) reportBuffers.set(this.address, []);
    if (!readWaiters.has(this.address)) readWaiters.set(this.address, []);
    const pending = pendingOpens.get(record._device);
    if (pending) {
      this.openPromise = pending;
    } else if (!record._device.opened) {
      void this.open();
    }
  }

  /** Opens the device once; always resolves (a failed open is logged, and later writes fail with it). */
  async open(): Promise<void> {
    const record = this._hidDevice;
    if (!record || record._device.opened || pendingOpens.has(record._device)) return;
    const device = record._device;
    this.openPromise = device.open();
    pendingOpens.set(device, this.openPromise);
    // Installed before the open completes, so no early report is missed.
    this.setupListeners();
    try {
      await this.openPromise;
    } catch (error) {
      console.error('[HidDeviceHandle.open]', error);
    } finally {
      pendingOpens.delete(device);
    }
  }

  /** The buffering consumer: hands each report to the oldest waiter or buffers it with its arrival time. */
  setupListeners(): void {
    const record = this._hidDevice;
    if (!record) return;
    const address = this.address;
    const listener: HidInputReportListener = (event) => {
      const data = reportDataBytes(event.data);
      const waiters = readWaiters.get(address) ?? [];
      const waiter = waiters.shift();
      if (waiter) {
        waiter(data);
        return;
      }
      const buffer = reportBuffers.get(address) ?? [];
      buffer.push({ currTime: Date.now(), message: data });
      if (buffer.length > REPORT_BUFFER_CAP) buffer.splice(0, buffer.length - REPORT_BUFFER_CAP);
      reportBuffers.set(address, buffer);
    };
    record._device.addEventListener('inputreport', listener);
  }

  read(callback: ReadCallback): void {
    // One read waits at a time: an earlier waiter is dropped uncalled.
    readWaiters.set(this.address, []);
    this.fastForwardGlobalBuffer(Date.now());
    const buffer = reportBuffers.get(this.address) ?? [];
    const oldest = buffer.shift();
    if (oldest) {
      callback(undefined, oldest.message);
      return;
    }
    readWaiters.get(this.address)!.push((data) => callback(undefined, data));
  }

  /** The next report by the read rule, or an empty list after 500 ms. */
  readP(): Promise<number[]> {
    const report = new Promise<number[]>((resolve) => this.read((_error, data) => resolve(data)));
    const timeout = new Promise<number[]>((resolve) => setTimeout(() => resolve([]), READ_TIMEOUT_MS));
    return Promise.race([report, timeout]);
  }

  /** Drops buffered reports older than the given millisecond. */
  fastForwardGlobalBuffer(now: number): void {
    const buffer = reportBuffers.get(this.address);
    if (!buffer) return;
    let drop = 0;
    while (drop < buffer.length && buffer[drop].currTime < now) drop++;
    if (drop > 0) buffer.splice(0, drop);
  }

  /** Sends bytes[0] as the report id and the rest as its data. */
  async hid_write(bytes: ArrayLike<number>): Promise<void> {
    await this.openPromise;
    const record = this._hidDevice;
    if (!record) return;
    const data = Uint8Array.from(Array.prototype.slice.call(bytes, 1) as number[]);
    await record._device.sendReport(bytes[0] ?? 0, data);
  }

  /** The second consumer: replaces the device's `oninputreport`; the buffering listener keeps working. */
  addListeners(handler: HidInputReportListener): void {
    const record = this._hidDevice;
    if (!record) return;
    record._device.oninputreport = handler;
  }
}
