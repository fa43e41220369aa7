import { findUpdateInterface } from '../hid/updateInterface';
import { HidRegistry } from '../hid/HidRegistry';
import { navigatorHid, reportDataBytes, type HidConnectionEvent, type HidDeviceLike, type HidInputReportEvent } from '../hid/webhid';
import { holdQueue } from '../transport/CommandTransport';

/**
 * A write to the update interface that has not settled after this long counts as never
 * settling, and ends the update. A slow write is not a refused one: it may still land, so
 * it is never sent again in the other form (the mouse would take the piece twice).
 */
export const OTA_WRITE_TIMEOUT_MS = 10_000;

type Settled = { ok: true } | { ok: false; error: unknown } | { ok: false; timedOut: true };

function settleWithin(promise: Promise<unknown>, ms: number): Promise<Settled> {
  return new Promise<Settled>((resolve) => {
    const timer = setTimeout(() => resolve({ ok: false, timedOut: true }), ms);
    promise.then(
      () => {
        clearTimeout(timer);
        resolve({ ok: true });
      },
      (error: unknown) => {
        clearTimeout(timer);
        resolve({ ok: false, error });
      },
    );
  });
}

/** The attempt was ended while the transport was still finding or opening the interface. */
export class OtaTransportClosed extends Error {
  constructor() {
    super('The update transport was closed while it was being opened.');
    this.name = 'OtaTransportClosed';
  }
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
  /** Called once when the mouse goes away (either of its interfaces unplugged) while this transport has it. */
  onGone: (() => void) | null = null;
  /** The mouse was unplugged while this transport was finding or holding it. */
  gone = false;

  /** Whether this transport opened the device, so that it closes only what it opened. */
  private openedHere = false;
  private releaseQueue: (() => void) | null = null;
  /** Counts disconnects, so that a find still under way when one comes gives up what it opened. */
  private generation = 0;
  private unwatch: (() => void) | null = null;
  /** Pieces of two payloads must never interleave: each send waits for the one before it. */
  private sendTail: Promise<unknown> = Promise.resolve();
  private readonly listener = (event: HidInputReportEvent) => this.handleInputReport(event);

  /**
   * Binds to the update interface of the same physical mouse as the configuration
   * interface registered under `configAddress`, opens it and holds that mouse's
   * configuration queue until `disconnect`, so no configuration command runs during an update.
   * A `disconnect` while this is under way wins: what was opened is closed again, the queue
   * is not held, and this rejects with `OtaTransportClosed`.
   */
  async findDevice(configAddress: string): Promise<void> {
    if (this.device) return;
    const generation = this.generation;
    const closed = () => this.generation !== generation;
    this.watchUnplug(configAddress);
    const device = await findUpdateInterface(configAddress);
    if (closed()) throw new OtaTransportClosed();
    if (!(device.collections ?? []).some((c) => c.usagePage === OtaHidTransport.USAGE_PAGE)) throw new Error('No device found');
    let opened = false;
    if (!device.opened) {
      await device.open();
      opened = true;
    }
    if (closed() || this.gone) {
      if (opened) await this.closeQuietly(device);
      throw closed() ? new OtaTransportClosed() : new Error('The mouse was unplugged while its update interface was being opened.');
    }
    this.openedHere = opened;
    device.addEventListener('inputreport', this.listener);
    this.device = device;
    this.releaseQueue = holdQueue(configAddress);
  }

  /** Notices an unplug of either interface of the mouse, from the start of the find to `disconnect`. */
  private watchUnplug(configAddress: string): void {
    if (this.unwatch) return;
    const hid = navigatorHid();
    const config = HidRegistry.hid_cache.get(configAddress)?._device;
    if (!hid) return;
    const onDisconnect = (event: HidConnectionEvent) => {
      if (event.device !== config && (this.device === null || event.device !== this.device)) return;
      if (this.gone) return;
      this.gone = true;
      this.onGone?.();
    };
    hid.addEventListener('disconnect', onDisconnect);
    this.unwatch = () => hid.removeEventListener('disconnect', onDisconnect);
  }

  private async closeQuietly(device: HidDeviceLike): Promise<void> {
    if (!device.opened) return;
    try {
      await device.close();
    } catch (error) {
      console.error('关闭设备时出错:', error);
    }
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

  /**
   * Each piece goes first in the 64-byte form; only when the engine refuses that form is the
   * piece sent once more without the repeated report id. A write that does not settle in time
   * fails the payload without a second form, as it may still land.
   */
  private async writePieces(bytes: ArrayLike<number>): Promise<void> {
    const device = this.device;
    if (!device) throw new Error('设备未连接');
    for (const frame of OtaHidTransport.frames(bytes)) {
      // A disconnect between two pieces ends the payload: nothing more goes to the mouse.
      if (this.device !== device) throw new Error('设备未连接');
      const long = await settleWithin(device.sendReport(OtaHidTransport.REPORT_ID, frame), OTA_WRITE_TIMEOUT_MS);
      if (long.ok) continue;
      if ('timedOut' in long) throw new Error(`发送数据失败: the write did not settle within ${OTA_WRITE_TIMEOUT_MS} ms`);
      if (this.device !== device) throw new Error('设备未连接');
      // Firmware that declares a 63-byte report takes the piece without the repeated report id.
      const short = await settleWithin(device.sendReport(OtaHidTransport.REPORT_ID, frame.slice(1)), OTA_WRITE_TIMEOUT_MS);
      if (short.ok) continue;
      const second = 'timedOut' in short ? `the write did not settle within ${OTA_WRITE_TIMEOUT_MS} ms` : messageOf(short.error);
      throw new Error(`发送数据失败: ${messageOf(long.error)} (尝试不包含 Report ID 也失败: ${second})`);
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

  /**
   * Removes the listener, closes the device only if this transport opened it, and gives the
   * configuration queue back. Safe at any time, also while `findDevice` is still under way.
   */
  async disconnect(): Promise<void> {
    this.generation++;
    const device = this.device;
    this.device = null;
    this.onDataReceivedCallback = null;
    this.onGone = null;
    this.unwatch?.();
    this.unwatch = null;
    const openedHere = this.openedHere;
    this.openedHere = false;
    const release = this.releaseQueue;
    this.releaseQueue = null;
    // The queue goes back first: nothing the close may wait for must keep the settings waiting.
    release?.();
    if (device) {
      device.removeEventListener('inputreport', this.listener);
      if (openedHere) await this.closeQuietly(device);
    }
  }

  getProductName(): string {
    if (!this.device) return '';
    return this.device.productName || '未知设备';
  }

  getIsConnected(): boolean {
    return !!this.device && this.device.opened;
  }
}
