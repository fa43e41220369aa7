/**
 * One firmware-update attempt as the tab runs it: find the mouse's update interface,
 * download and check the image, hand it to a fresh manager and start. Plain TypeScript,
 * so the tab's React code only shows what this reports.
 */
import { loadFirmware } from '../../../../device/firmware/FirmwareLoader';
import { OtaHidTransport } from '../../../../device/firmware/OtaHidTransport';
import { OtaManager, type OtaEventListener } from '../../../../device/firmware/OtaManager';
import type { OtaError } from '../../../../device/firmware/OtaError';

export interface AttemptEvents {
  onStart(): void;
  onProgress(percent: number): void;
  onFinish(): void;
  onFail(error: unknown): void;
}

export class FirmwareAttempt {
  private transport: OtaHidTransport | null = new OtaHidTransport();
  private manager: OtaManager | null = null;
  private ended = false;

  constructor(private readonly events: AttemptEvents) {}

  /** Runs the attempt up to the point where the mouse's answers drive it. Never throws: failures go to `onFail`. */
  async start(configAddress: string, imageUrl: string | undefined): Promise<void> {
    try {
      const transport = this.transport!;
      await transport.findDevice(configAddress);
      if (this.ended) return;
      const listener: OtaEventListener = {
        onOtaStart: () => this.events.onStart(),
        onOtaProgress: (p) => this.events.onProgress(p),
        onOtaFinish: () => this.end(() => this.events.onFinish()),
        onOtaError: (error: OtaError) => {
          console.error('OtaManager: ' + error.toString(), error.errorCode);
          this.end(() => this.events.onFail(error));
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
      console.log('开始升级 fotPath', imageUrl);
      await this.manager.startOTA();
    } catch (error) {
      console.error('请求设备失败:', error);
      this.end(() => this.events.onFail(error));
    }
  }

  /** Ends the attempt (the dialog closed before the update ran): releases the manager and closes the transport. */
  cancel(): void {
    this.end(() => {});
  }

  private end(report: () => void): void {
    if (this.ended) return;
    this.ended = true;
    this.manager?.release();
    this.manager = null;
    const transport = this.transport;
    this.transport = null;
    void transport?.disconnect();
    report();
  }
}
