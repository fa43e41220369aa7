/**
 * One firmware-update attempt as the tab runs it: find the mouse's update interface,
 * download and check the image, hand it to a fresh manager and start. Plain TypeScript,
 * so the tab's React code only shows what this reports.
 */
import { loadFirmware } from '../../../../device/firmware/FirmwareLoader';
import { OtaHidTransport } from '../../../../device/firmware/OtaHidTransport';
import { OtaManager, type OtaEventListener } from '../../../../device/firmware/OtaManager';
import type { OtaError } from '../../../../device/firmware/OtaError';
import { HidRegistry } from '../../../../device/hid/HidRegistry';

export interface AttemptEvents {
  onStart(): void;
  onProgress(percent: number): void;
  onFinish(): void;
  onFail(error: unknown): void;
  /** The attempt ended because the mouse went away (unplugged, or restarted on its own). */
  onInterrupted(): void;
}

/**
 * A real mouse pulled out mid-update fails its next write before the system reports it gone.
 * A failure waits this long for that report, so the user is told the update was interrupted.
 */
export const UNPLUG_GRACE_MS = 1500;

export class FirmwareAttempt {
  private transport: OtaHidTransport | null = new OtaHidTransport();
  private manager: OtaManager | null = null;
  private ended = false;
  private configAddress: string | undefined;

  constructor(private readonly events: AttemptEvents) {}

  /** Whether the attempt has ended (finished, failed, interrupted or cancelled). */
  get isEnded(): boolean {
    return this.ended;
  }

  /**
   * Runs the attempt up to the point where the mouse's answers drive it. Never throws:
   * failures go to `onFail`, or to `onInterrupted` when the mouse went away. After `cancel`
   * at any of its awaits it goes no further and reports nothing.
   */
  async start(configAddress: string, imageUrl: string | undefined): Promise<void> {
    this.configAddress = configAddress;
    const transport = this.transport;
    if (!transport || this.ended) return;
    transport.onGone = () => this.end('interrupted');
    try {
      await transport.findDevice(configAddress);
      if (this.ended) return;
      // Nothing the manager reports after the attempt ended reaches the tab.
      const live = (report: () => void) => () => {
        if (!this.ended) report();
      };
      const listener: OtaEventListener = {
        onOtaStart: live(() => this.events.onStart()),
        onOtaProgress: (p) => live(() => this.events.onProgress(p))(),
        onOtaFinish: () => this.end('finished'),
        onOtaError: (error: OtaError) => {
          console.error('OtaManager: ' + error.toString(), error.errorCode);
          this.end('failed', error);
        },
        onReceiveVersion: (v) => console.log('收到版本:', v),
        onReceiveIsTWS: (v) => console.log('是否 TWS:', v),
        onReceiveTWSConnected: (v) => console.log('TWS 连接状态:', v),
        onReceiveComVersion: (v) => console.log('通信版本:', v),
        onTWSDisconnected: () => console.log('TWS 断开连接'),
      };
      this.manager = new OtaManager(listener, transport);
      // Nothing is written to the update interface for a mouse without an image.
      if (!imageUrl) throw new Error('No firmware image for this mouse');
      const image = await loadFirmware(imageUrl);
      if (this.ended) return;
      this.manager.setOtaData(image);
      if (this.ended) return;
      await this.manager.prepareToUpdate();
      if (this.ended) return;
      console.log('开始升级 fotPath', imageUrl);
      await this.manager.startOTA();
    } catch (error) {
      if (this.ended) return;
      console.error('请求设备失败:', error);
      this.end('failed', error);
    }
  }

  /**
   * Ends the attempt (the dialog closed before the update ran, or the tab went away):
   * releases the manager and closes the transport. Silent, unless the mouse has gone, which
   * the user is told.
   */
  cancel(): void {
    this.end('cancelled');
  }

  /** The mouse is gone when its update interface was unplugged or its configuration interface is no longer registered. */
  private mouseGone(): boolean {
    if (this.transport?.gone) return true;
    return this.configAddress !== undefined && !HidRegistry.hid_cache.has(this.configAddress);
  }

  private end(how: 'finished' | 'failed' | 'interrupted' | 'cancelled', error?: unknown): void {
    if (this.ended) return;
    // A failure or a cancel that comes with the mouse gone is an interruption, and says so.
    const gone = how !== 'finished' && (how === 'interrupted' || this.mouseGone());
    this.ended = true;
    this.manager?.release();
    this.manager = null;
    const transport = this.transport;
    this.transport = null;
    void transport?.disconnect();
    if (gone) this.events.onInterrupted();
    else if (how === 'finished') this.events.onFinish();
    else if (how === 'failed') this.reportFailure(error);
  }

  private reportFailure(error: unknown): void {
    const started = Date.now();
    const decide = () => {
      if (this.mouseGone()) this.events.onInterrupted();
      else if (Date.now() - started >= UNPLUG_GRACE_MS) this.events.onFail(error);
      else setTimeout(decide, 100);
    };
    setTimeout(decide, 100);
  }
}
