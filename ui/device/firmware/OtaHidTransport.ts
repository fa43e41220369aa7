import { findUpdateInterface } from '../hid/updateInterface';
import { reportDataBytes, type HidDeviceLike, type HidInputReportEvent } from '../hid/webhid';
import { holdQueue } from '../transport/CommandTransport';

/**
 * A write that never settles (a device gone in the middle of it) would stall the update
 * for good; past this bound the write counts as rejected.
 */
export const OTA_WRITE_TIMEOUT_MS = 2000;

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no answer from the device within ${ms} ms`)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The mouse's firmware-update interface (usage page 0xFFAB, report 0xAB): cuts payloads
 * into output reports and turns input reports back into payloads. One per update attempt.
 */
export class OtaHidTransport {
  static readonly USAGE_PAGE = 0xffab;
  static readonly REPORT_ID = 0xab;
  static readonly PACKET_SIZE = 64;
  /** The largest piece of a payload that one report carries. */
  static readonly PIECE_SIZE = OtaHidTransport.PACKET_SIZE - 2;

  device: HidDeviceLike | null = null;
  onDataReceivedCallback: ((payload: Uint8Array) => void) | null = null;

  /** Whether this transport opened the device, so that it closes only what it opened. */
  private openedHere = false;
  private releaseQueue: (() => void) | null = null;
  /** Pieces of two payloads must never interleave: each send waits for the one before it. */
  private sendTail: Promise<unknown> = Promise.resolve();
  private readonly listener = (event: HidInputReportEvent) => this.handleInputReport(event);

  /**
   * Binds to the update interface of the same physical mouse as the configuration
   * interface registered under `configAddress`, opens it and holds that mouse's
   * configuration queue until `disconnect`, so no configuration command runs during an update.
   */
  async findDevice(configAddress: string): Promise<void> {
    if (this.device) return;
    const device = await findUpdateInterface(configAddress);
    if (!(device.collections ?? []).some((c) => c.usagePage === OtaHidTransport.USAGE_PAGE)) throw new Error('No device found');
    if (!device.opened) {
      await device.open();
      this.openedHere = true;
    }
    device.addEventListener('inputreport', this.listener);
    this.device = device;
    this.releaseQueue = holdQueue(configAddress);
  }

  setOnDataReceived(callback: ((payload: Uint8Array) => void) | null): void {
    this.onDataReceivedCallback = callback;
  }

  /** The output reports of one payload, in the 64-byte form (report id repeated, length, piece, zeros). */
  static frames(payload: ArrayLike<number>): Uint8Array<ArrayBuffer>[] {
    const frames: Uint8Array<ArrayBuffer>[] = [];
    const bytes = payload instanceof Uint8Array ? payload : Uint8Array.from(payload);
    for (let at = 0; at < bytes.length; at += OtaHidTransport.PIECE_SIZE) {
      const piece = bytes.subarray(at, at + OtaHidTransport.PIECE_SIZE);
      const frame = new Uint8Array(OtaHidTransport.PACKET_SIZE);
      frame[0] = OtaHidTransport.REPORT_ID;
      frame[1] = piece.length;
      frame.set(piece, 2);
      frames.push(frame);
    }
    return frames;
  }

  sendPayload(bytes: ArrayLike<number>): Promise<void> {
    const run = this.sendTail.then(() => this.writePieces(bytes));
    this.sendTail = run.catch(() => {});
    return run;
  }

  private async writePieces(bytes: ArrayLike<number>): Promise<void> {
    const device = this.device;
    if (!device) throw new Error('设备未连接');
    for (const frame of OtaHidTransport.frames(bytes)) {
      try {
        await withTimeout(device.sendReport(OtaHidTransport.REPORT_ID, frame), OTA_WRITE_TIMEOUT_MS);
      } catch (first) {
        // Firmware that declares a 63-byte report takes the piece without the repeated report id.
        try {
          await withTimeout(device.sendReport(OtaHidTransport.REPORT_ID, frame.slice(1)), OTA_WRITE_TIMEOUT_MS);
        } catch (second) {
          throw new Error(`发送数据失败: ${messageOf(first)} (尝试不包含 Report ID 也失败: ${messageOf(second)})`);
        }
      }
    }
  }

  handleInputReport(event: HidInputReportEvent): void {
    if (event.reportId !== OtaHidTransport.REPORT_ID) return;
    const data = reportDataBytes(event.data);
    if (data.length === 0) return;
    const length = data[0];
    if (length > data.length - 1) return;
    this.onDataReceivedCallback?.(Uint8Array.from(data.slice(1, 1 + length)));
  }

  /** Removes the listener, closes the device only if this transport opened it, and gives the configuration queue back. */
  async disconnect(): Promise<void> {
    const device = this.device;
    this.device = null;
    this.onDataReceivedCallback = null;
    if (device) {
      device.removeEventListener('inputreport', this.listener);
      if (this.openedHere && device.opened) {
        try {
          await device.close();
        } catch (error) {
          console.error('关闭设备时出错:', error);
        }
      }
    }
    this.openedHere = false;
    const release = this.releaseQueue;
    this.releaseQueue = null;
    release?.();
  }

  getProductName(): string {
    if (!this.device) return '';
    return this.device.productName || '未知设备';
  }

  getIsConnected(): boolean {
    return !!this.device && this.device.opened;
  }
}
