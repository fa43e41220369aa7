import { READ_TIMEOUT_MS } from './constants';
import { HidRegistry, onDeviceGone, type HidDeviceRecord } from './HidRegistry';
import { reportDataBytes, type HidDeviceLike, type HidInputReportListener } from './webhid';

export interface BufferedReport {
  /** Arrival time in whole milliseconds. */
  currTime: number;
  /** Data bytes of the report, without the report id. */
  message: number[];
  reportId: number;
  /** Arrival order across all devices; a command takes only reports numbered from its write on. */
  seq: number;
}

export type ReadCallback = (error: undefined, data: number[]) => void;

/** Whether an input report (id and data bytes) is the answer a command waits for. */
export type AnswerTest = (reportId: number, data: number[]) => boolean;

/**
 * Input reports and read waiters belong to the address, not to a handle, and
 * outlive route changes: a handle made later for an open device reads through
 * the listener of the handle that opened it.
 */
export const reportBuffers = new Map<string, BufferedReport[]>();
export const readWaiters = new Map<string, ((data: number[]) => void)[]>();

/** The one command answer an address waits for (its queue has one command in flight). */
interface AnswerWait {
  accept: AnswerTest;
  done: (data: number[]) => void;
}
const answerWaits = new Map<string, AnswerWait>();

/**
 * Reports older than the command in flight are never its answer, so a longer
 * backlog is dead weight; the cap keeps a mouse that chatters while nobody
 * reads from growing the buffer without end.
 */
export const REPORT_BUFFER_CAP = 64;

let nextReportSeq = 0;

/** Opens in progress, so that a second handle made meanwhile neither opens again nor adds a listener. */
const pendingOpens = new WeakMap<HidDeviceLike, Promise<void>>();
/** The error of each device object's last failed open, until an open succeeds: the page shows why. */
const openErrors = new WeakMap<HidDeviceLike, unknown>();
/** The buffering listener of each device object: at most one, whoever installed it. */
const bufferingListeners = new WeakMap<HidDeviceLike, HidInputReportListener>();
/** The dispatcher installed through `addListeners`, so that freeing a device clears only its own. */
const secondConsumers = new WeakMap<HidDeviceLike, HidInputReportListener>();
/** Device objects that were unplugged: a replug brings a new object, so these never come back. */
const goneDevices = new WeakSet<HidDeviceLike>();

function removeBufferingListener(device: HidDeviceLike): void {
  const listener = bufferingListeners.get(device);
  if (!listener) return;
  device.removeEventListener('inputreport', listener);
  bufferingListeners.delete(device);
}

function removeSecondConsumer(device: HidDeviceLike): void {
  const handler = secondConsumers.get(device);
  if (handler && device.oninputreport === handler) device.oninputreport = null;
  secondConsumers.delete(device);
}

/** Everything kept for an unplugged device is let go: its listeners, buffer and waiters. */
onDeviceGone((address, device) => {
  goneDevices.add(device);
  removeBufferingListener(device);
  removeSecondConsumer(device);
  reportBuffers.delete(address);
  readWaiters.delete(address);
  const wait = answerWaits.get(address);
  answerWaits.delete(address);
  wait?.done([]);
});

export class HidDeviceHandle {
  interface = -1;
  vendorId = -1;
  productId = -1;
  productName = '';
  address = '';
  openPromise: Promise<void> = Promise.resolve();
  _hidDevice: HidDeviceRecord | undefined;
  /** The last second consumer installed, put back when the device is opened again after a close. */
  private consumer: HidInputReportListener | undefined;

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

  /** The device is open and still plugged in. */
  get isOpen(): boolean {
    const device = this._hidDevice?._device;
    return !!device && !goneDevices.has(device) && device.opened;
  }

  /**
   * Opens the device (once at a time; again after a failed open or a close). Always
   * resolves: a failed open is logged, later writes fail with its error, and `isOpen` stays false.
   */
  async open(): Promise<void> {
    const record = this._hidDevice;
    if (!record || goneDevices.has(record._device)) return;
    const device = record._device;
    const pending = pendingOpens.get(device);
    if (pending) {
      this.openPromise = pending;
      await pending.catch(() => undefined);
      return;
    }
    if (device.opened) {
      this.openPromise = Promise.resolve();
      this.setupListeners();
      return;
    }
    this.openPromise = device.open();
    pendingOpens.set(device, this.openPromise);
    // Installed before the open completes, so no early report is missed.
    this.setupListeners();
    try {
      await this.openPromise;
      openErrors.delete(device);
    } catch (error) {
      openErrors.set(device, error);
      console.error('[HidDeviceHandle.open]', error);
    } finally {
      pendingOpens.delete(device);
    }
  }

  /** Opens when needed; true when the device is open afterwards (else `openError` may say why). */
  async ensureOpen(): Promise<boolean> {
    if (!this.isOpen) await this.open();
    return this.isOpen;
  }

  /** The error the last open of this device failed with; undefined once it opened, or when it was never refused. */
  get openError(): unknown {
    const device = this._hidDevice?._device;
    return device ? openErrors.get(device) : undefined;
  }

  /**
   * Closes this interface only (another interface of the same mouse is another device
   * object and stays open) and removes the listeners this library put on it; `open`
   * opens it again.
   */
  async close(): Promise<void> {
    const device = this._hidDevice?._device;
    if (!device) return;
    removeBufferingListener(device);
    removeSecondConsumer(device);
    const wait = answerWaits.get(this.address);
    answerWaits.delete(this.address);
    wait?.done([]);
    reportBuffers.set(this.address, []);
    await pendingOpens.get(device)?.catch(() => undefined);
    if (device.opened) {
      try {
        await device.close();
      } catch (error) {
        console.error('[HidDeviceHandle.close]', error);
      }
    }
  }

  /** The buffering consumer (one per device object): feeds a waiting read or buffers the report. */
  setupListeners(): void {
    const record = this._hidDevice;
    if (!record) return;
    if (this.consumer && !record._device.oninputreport && !goneDevices.has(record._device)) {
      record._device.oninputreport = this.consumer;
      secondConsumers.set(record._device, this.consumer);
    }
    if (bufferingListeners.has(record._device)) return;
    const address = this.address;
    const listener: HidInputReportListener = (event) => {
      const data = reportDataBytes(event.data);
      const seq = nextReportSeq++;
      const waiter = readWaiters.get(address)?.shift();
      if (waiter) {
        waiter(data);
        return;
      }
      const wait = answerWaits.get(address);
      if (wait && wait.accept(event.reportId, data)) {
        answerWaits.delete(address);
        wait.done(data);
        return;
      }
      let buffer = reportBuffers.get(address);
      if (!buffer) {
        buffer = [];
        reportBuffers.set(address, buffer);
      }
      buffer.push({ currTime: Date.now(), message: data, reportId: event.reportId, seq });
      if (buffer.length > REPORT_BUFFER_CAP) buffer.splice(0, buffer.length - REPORT_BUFFER_CAP);
    };
    bufferingListeners.set(record._device, listener);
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

  /** The number the next input report will get: taken before a write, it marks where the command's answers start. */
  markReports(): number {
    return nextReportSeq;
  }

  /**
   * The first report from `since` on that passes `accept`, including one that came while
   * the write was still settling; an empty list after `timeoutMs`. Reports that fail the
   * test are not taken (the device's unsolicited-report handler still sees them).
   */
  readAnswer(since: number, accept: AnswerTest, timeoutMs = READ_TIMEOUT_MS): Promise<number[]> {
    const buffer = reportBuffers.get(this.address);
    if (buffer) {
      let stale = 0;
      while (stale < buffer.length && buffer[stale].seq < since) stale++;
      if (stale > 0) buffer.splice(0, stale);
      const at = buffer.findIndex((report) => accept(report.reportId, report.message));
      if (at >= 0) return Promise.resolve(buffer.splice(at, 1)[0].message);
    }
    const device = this._hidDevice?._device;
    if (!device || goneDevices.has(device)) return Promise.resolve([]);
    return new Promise<number[]>((resolve) => {
      const wait: AnswerWait = {
        accept,
        done: (data) => {
          clearTimeout(timer);
          resolve(data);
        },
      };
      const timer = setTimeout(() => {
        if (answerWaits.get(this.address) === wait) answerWaits.delete(this.address);
        resolve([]);
      }, timeoutMs);
      answerWaits.set(this.address, wait);
    });
  }

  /** Sends bytes[0] as the report id and the rest as its data; rejects when nothing could be sent. */
  async hid_write(bytes: ArrayLike<number>): Promise<void> {
    await this.openPromise;
    const record = this._hidDevice;
    if (!record) throw new Error('No device is registered under this address.');
    if (goneDevices.has(record._device)) throw new Error('The device was unplugged.');
    const data = Uint8Array.from(Array.prototype.slice.call(bytes, 1) as number[]);
    await record._device.sendReport(bytes[0] ?? 0, data);
  }

  /** The second consumer: replaces the device's `oninputreport`; the buffering listener keeps working. */
  addListeners(handler: HidInputReportListener): void {
    const record = this._hidDevice;
    if (!record || goneDevices.has(record._device)) return;
    record._device.oninputreport = handler;
    secondConsumers.set(record._device, handler);
    this.consumer = handler;
  }
}
