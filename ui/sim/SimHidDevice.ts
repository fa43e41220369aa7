import type { HidCollectionInfo, HidDeviceLike, HidInputReportEvent, HidInputReportListener } from '../device/hid/webhid';
import { domError } from './schedule';

/** A returned promise holds the send until it settles (a slow write). */
export type OutputReportHandler = (reportId: number, data: Uint8Array) => unknown;

export interface SimHidDeviceInfo {
  vendorId: number;
  productId: number;
  productName: string;
  collections: HidCollectionInfo[];
  /** The physical device this interface belongs to; grants are kept per identity across replugs. */
  identity: string;
  iface: 'config' | 'ota';
}

/**
 * One WebHID device object of the simulated mouse. A replug makes a new object,
 * as the engine does. Opening is asynchronous; a closed or unplugged device
 * refuses reports and delivers none.
 */
export class SimHidDevice implements HidDeviceLike {
  readonly vendorId: number;
  readonly productId: number;
  readonly productName: string;
  readonly collections: HidCollectionInfo[];
  readonly identity: string;
  readonly iface: 'config' | 'ota';
  opened = false;
  connected = true;
  oninputreport: HidInputReportListener | null = null;
  _address?: string;

  /** Knob: the next open() rejects with this error. */
  failNextOpen: Error | undefined;
  /** Knob: while it gives an error, every open() rejects with it (a node the user may not open). */
  openRefusal: (() => Error | undefined) | undefined;
  /** How many times open() was called; tests check that a second handle does not open again. */
  openCalls = 0;
  onOutputReport: OutputReportHandler = () => {};
  /**
   * Knob: how long a write takes to settle, per report (undefined or 0: at once; null: never).
   * A slow report reaches the mouse when its write settles; one that never settles never does.
   */
  writeDelay: ((reportId: number, data: Uint8Array) => number | null | undefined) | undefined;

  private listeners: HidInputReportListener[] = [];

  constructor(info: SimHidDeviceInfo) {
    this.vendorId = info.vendorId;
    this.productId = info.productId;
    this.productName = info.productName;
    this.collections = info.collections;
    this.identity = info.identity;
    this.iface = info.iface;
  }

  async open(): Promise<void> {
    this.openCalls++;
    await Promise.resolve();
    if (!this.connected) throw domError('NotFoundError', 'The device was disconnected.');
    if (this.failNextOpen) {
      const error = this.failNextOpen;
      this.failNextOpen = undefined;
      throw error;
    }
    const refusal = this.openRefusal?.();
    if (refusal) throw refusal;
    this.opened = true;
  }

  async close(): Promise<void> {
    this.opened = false;
  }

  async forget(): Promise<void> {
    this.opened = false;
  }

  async sendReport(reportId: number, data: BufferSource): Promise<void> {
    if (!this.connected) throw domError('NotFoundError', 'The device was disconnected.');
    if (!this.opened) throw domError('InvalidStateError', 'The device must be opened first.');
    const bytes = ArrayBuffer.isView(data)
      ? new Uint8Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength))
      : new Uint8Array((data as ArrayBuffer).slice(0));
    const delay = this.writeDelay?.(reportId, bytes);
    if (delay === null) return new Promise<void>(() => {});
    if (delay) {
      await new Promise<void>((resolve) => setTimeout(resolve, delay));
      if (!this.connected) throw domError('NotFoundError', 'The device was disconnected.');
      if (!this.opened) throw domError('InvalidStateError', 'The device must be opened first.');
    }
    await this.onOutputReport(reportId, bytes);
  }

  async sendFeatureReport(): Promise<void> {
    throw domError('NotSupportedError', 'The simulated mouse has no feature reports.');
  }

  async receiveFeatureReport(): Promise<DataView> {
    throw domError('NotSupportedError', 'The simulated mouse has no feature reports.');
  }

  addEventListener(type: string, listener: HidInputReportListener): void {
    if (type === 'inputreport' && !this.listeners.includes(listener)) this.listeners.push(listener);
  }

  removeEventListener(type: string, listener: HidInputReportListener): void {
    if (type === 'inputreport') this.listeners = this.listeners.filter((l) => l !== listener);
  }

  /** How many "inputreport" listeners are installed (the on-handler not counted). */
  get listenerCount(): number {
    return this.listeners.length;
  }

  /** Delivers an input report to the page, as the engine would: only while open and plugged in. */
  deliverInputReport(reportId: number, bytes: ArrayLike<number>): boolean {
    if (!this.opened || !this.connected) return false;
    const data = new DataView(Uint8Array.from(Array.from(bytes)).buffer);
    const event: HidInputReportEvent & { type: string; target: SimHidDevice } = {
      type: 'inputreport',
      target: this,
      device: this,
      reportId,
      data,
    };
    for (const listener of [...this.listeners]) listener(event);
    this.oninputreport?.(event);
    return true;
  }
}
