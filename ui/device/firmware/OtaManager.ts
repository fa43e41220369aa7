import { OtaCommandGenerator as Cmd } from './OtaCommandGenerator';
import { OtaDataProvider } from './OtaDataProvider';
import { OtaDataReader } from './OtaDataReader';
import { DATA_HEADER_LENGTH, OtaDefaults, START_HEADER_LENGTH } from './OtaDefaults';
import { OtaError } from './OtaError';
import type { OtaHidTransport } from './OtaHidTransport';

/** What the manager tells its caller; every member is optional. */
export interface OtaEventListener {
  onOtaReady?(): void;
  onOtaStart?(): void;
  onOtaProgress?(percent: number): void;
  onOtaFinish?(): void;
  onOtaPause?(): void;
  onOtaContinue?(): void;
  onOtaError?(error: OtaError): void;
  onReceiveVersion?(version: number): void;
  onReceiveIsTWS?(isTWS: boolean): void;
  onReceiveTWSConnected?(connected: boolean): void;
  onReceiveChannel?(isLeft: boolean): void;
  onReceiveComVersion?(version: string): void;
  onTWSDisconnected?(): void;
}

/** The request whose answer the manager waits for; decides whether a 0x92 answer stops the timer. */
type Awaiting = 'none' | 'allInfo' | 'version' | 'update' | 'verdict' | 'done' | 'continue';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const concat = (a: Uint8Array, b: Uint8Array) => {
  const out = new Uint8Array(a.length + b.length);
  out.set(a, 0);
  out.set(b, a.length);
  return out;
};
const i16 = (v: Uint8Array, at = 0) => new DataView(v.buffer, v.byteOffset, v.byteLength).getInt16(at, true);
const u16 = (v: Uint8Array, at = 0) => new DataView(v.buffer, v.byteOffset, v.byteLength).getUint16(at, true);
const u32 = (v: Uint8Array, at = 0) => new DataView(v.buffer, v.byteOffset, v.byteLength).getUint32(at, true);

/**
 * Runs one firmware update: the requests, the blocks of the image, the mouse's verdicts.
 * Every wait for the mouse is bounded; a failure reaches the listener once and releases the manager.
 */
export class OtaManager {
  static readonly DEFAULT_TIMEOUT = 10000;
  /** A paused mouse that never says CONTINUE must not hold the update open for good. */
  static readonly PAUSE_TIMEOUT = 60000;
  static readonly UNDEFINED_FIRMWARE_VERSION = 0xffffffff;
  static readonly DELAY_AFTER_SEND_IDENTIFICATION = 200;
  static readonly DELAY_BETWEEN_DATA_PACKETS = 1;

  timeoutTimer: ReturnType<typeof setTimeout> | null = null;
  dataProvider: OtaDataProvider | null = null;
  otaFirmwareVersion = OtaManager.UNDEFINED_FIRMWARE_VERSION;
  deviceFirmwareVersion = OtaManager.UNDEFINED_FIRMWARE_VERSION;
  allowedUpdate = false;
  blockSize = OtaDefaults.DEFAULT_BLOCK_SIZE;
  packetSize = OtaDefaults.DEFAULT_PACKET_SIZE;
  isUpdatePause = false;
  needIdentification = true;
  isReSend = false;
  readonly commandGenerator = new Cmd();

  private awaiting: Awaiting = 'none';
  /** Each sending loop holds the token it started with; a newer loop, a pause or a release retires it. */
  private loopToken = 0;
  private loopRunning = false;
  /** Between `prepareToUpdate` and the end of the attempt; payloads outside it are stray. */
  private active = false;

  constructor(
    readonly eventListener: OtaEventListener,
    readonly hidManager: OtaHidTransport,
  ) {
    hidManager.setOnDataReceived((payload) => this.processData(payload));
  }

  setOtaData(otaData: ArrayBuffer | Uint8Array | null | undefined): void {
    if (!otaData) throw new Error('otaData cannot be null');
    this.setDataReader(new OtaDataReader(otaData));
  }

  setDataReader(reader: OtaDataReader | null | undefined): void {
    if (!reader) throw new Error('dataReader cannot be null');
    try {
      const provider = new OtaDataProvider(reader);
      provider.open();
      provider.setBlockSize(this.blockSize);
      provider.setPacketSize(this.packetSize);
      this.dataProvider = provider;
      this.checkIfReadyToUpdate();
    } catch (error) {
      console.error('OtaManager: ', error);
      this.notifyOnError(OtaError.DATA_READER_ERROR);
    }
  }

  isReadyToUpdate(): boolean {
    return this.dataProvider !== null;
  }

  checkIfReadyToUpdate(): void {
    if (this.isReadyToUpdate()) this.notifyOnReady();
  }

  async prepareToUpdate(): Promise<void> {
    this.active = true;
    if (this.needIdentification) {
      await this.sendOtaIdentification();
      this.needIdentification = false;
    }
    await this.getAllInfo();
  }

  async startOTA(): Promise<void> {
    this.notifyOnStart();
    await this.getOtaInfoVersion();
  }

  init(): void {
    this.commandGenerator.reset();
  }

  release(): void {
    this.active = false;
    this.loopToken++;
    this.otaFirmwareVersion = OtaManager.UNDEFINED_FIRMWARE_VERSION;
    this.deviceFirmwareVersion = OtaManager.UNDEFINED_FIRMWARE_VERSION;
    this.allowedUpdate = false;
    this.isUpdatePause = false;
    this.isReSend = false;
    this.needIdentification = true;
    this.awaiting = 'none';
    this.cancelTimeout();
    this.dataProvider?.close();
    this.dataProvider = null;
    this.commandGenerator.reset();
  }

  // ---- requests ----

  private async sendOtaIdentification(): Promise<void> {
    await this.btSendData(this.commandGenerator.cmdOtaIdentification());
  }

  private async getAllInfo(): Promise<void> {
    this.awaiting = 'allInfo';
    await this.btSendData(this.commandGenerator.cmdGetAllInfo());
    this.waitingForTimeout();
  }

  private async getOtaInfoVersion(): Promise<void> {
    this.awaiting = 'version';
    await this.btSendData(this.commandGenerator.cmdGetInfoVersion());
    this.waitingForTimeout();
  }

  private async getOtaInfoUpdate(): Promise<void> {
    try {
      const provider = this.dataProvider;
      // Without an image there is nothing to negotiate, and nothing would bound the wait.
      if (!provider) throw new Error('no firmware image loaded');
      const payload = this.commandGenerator.cmdGetInfoUpdate(this.otaFirmwareVersion, provider.getHash());
      this.awaiting = 'update';
      await this.btSendData(payload);
      this.waitingForTimeout();
    } catch (error) {
      console.error('OtaManager: 获取OTA升级信息失败:', error);
      this.notifyOnError(OtaError.DATA_READER_ERROR);
    }
  }

  // ---- sending ----

  private canSendNow(token: number): boolean {
    const provider = this.dataProvider;
    return token === this.loopToken && this.allowedUpdate && provider !== null && !provider.isBlockSendFinish();
  }

  /** Sends the block that begins at the provider's start address (or, for a resend, at the block's start). */
  private async sendBlock(resend: boolean): Promise<void> {
    const token = ++this.loopToken;
    const provider = this.dataProvider;
    if (!provider) return;
    this.loopRunning = true;
    try {
      if (resend) {
        provider.setStartAddress(provider.getBlockOffset());
        this.commandGenerator.fallBack();
      }
      const start = provider.getStartAddress();
      const length = provider.getTotalLengthToBeSent();
      const header = resend ? this.commandGenerator.cmdReSendHeader(start, length) : this.commandGenerator.cmdStartSendHeader(start, length);
      if (!resend) this.isReSend = false;
      await this.btSendData(concat(header, provider.getStartData(START_HEADER_LENGTH)));
      if (token !== this.loopToken) return;
      this.notifyOnProgress(provider.getProgress());
      while (this.canSendNow(token)) {
        await this.sendOtaData(provider);
        if (token !== this.loopToken) return;
        // Only a first sending is paced; it gives the mouse's reports room between packets.
        if (!resend) await sleep(OtaManager.DELAY_BETWEEN_DATA_PACKETS);
      }
      if (token === this.loopToken && provider.isBlockSendFinish()) {
        this.awaiting = 'verdict';
        this.waitingForTimeout();
      }
    } catch (error) {
      if (token !== this.loopToken) return;
      console.error(resend ? '重发OTA开始数据失败:' : '发送OTA开始数据失败:', error);
      this.notifyOnError(OtaError.DATA_READER_ERROR);
    } finally {
      if (token === this.loopToken) this.loopRunning = false;
    }
  }

  private sendOtaStart(): Promise<void> {
    return this.sendBlock(false);
  }

  private reSendOtaStart(): Promise<void> {
    if (!this.dataProvider || this.isReSend) return Promise.resolve();
    this.isReSend = true;
    return this.sendBlock(true);
  }

  private async sendOtaData(provider: OtaDataProvider): Promise<void> {
    const header = this.commandGenerator.cmdSendDataHeader();
    await this.btSendData(concat(header, provider.getDataToBeSent(DATA_HEADER_LENGTH)));
    this.notifyOnProgress(provider.getProgress());
  }

  private async btSendData(payload: Uint8Array): Promise<void> {
    if (this.isUpdatePause) return;
    await this.hidManager.sendPayload(payload);
  }

  // ---- receiving ----

  processData(payload: Uint8Array): void {
    if (payload.length < 3) {
      console.log('OtaManager: 接收到的数据长度小于3');
      return;
    }
    // A released manager (finished, failed, or never started) takes nothing more from the mouse.
    if (!this.active) return;
    switch (payload[0]) {
      case Cmd.CMD_NOTIFY_STATUS:
        this.processNotifyStatus(payload[2]);
        break;
      case Cmd.CMD_GET_INFO:
        this.processGetInfo(payload);
        break;
      case Cmd.CMD_GET_INFO_TLV:
        this.processGetInfoTLV(payload);
        break;
      default:
        break;
    }
  }

  private processNotifyStatus(status: number): void {
    const provider = this.dataProvider;
    switch (status) {
      case Cmd.STATE_OK:
        // While paused only CONTINUE goes on; the pause's bound keeps running, or an OK would
        // leave the update waiting for a CONTINUE that may never come.
        if (this.isUpdatePause) return;
        if (this.loopRunning && provider && !provider.isBlockSendFinish()) {
          // A verdict before the block's last packet went out; the block's own timer decides.
          console.warn('OtaManager: OK before the block was sent, ignored');
          return;
        }
        this.cancelTimeout();
        if (!provider) return;
        if (!provider.isAllDataSent()) {
          void this.sendOtaStart();
        } else {
          this.awaiting = 'done';
          this.waitingForTimeout();
        }
        return;
      case Cmd.STATE_ERR_SEQ:
        // The final block is answered too: what counts is that the current block lies in the image.
        if (this.isUpdatePause || !provider || provider.getBlockOffset() >= provider.dataSize) return;
        void this.reSendOtaStart();
        return;
      case Cmd.STATE_PAUSE:
        // A PAUSE while paused changes nothing: the bound counts from the first one.
        if (this.isUpdatePause) return;
        this.cancelTimeout();
        this.loopToken++;
        this.loopRunning = false;
        this.allowedUpdate = false;
        this.isUpdatePause = true;
        this.notifyOnPause();
        this.awaiting = 'continue';
        this.waitingForTimeout(OtaManager.PAUSE_TIMEOUT);
        return;
      case Cmd.STATE_CONTINUE:
        this.notifyOnContinue();
        this.isUpdatePause = false;
        this.getOtaInfoVersion().catch((error) => {
          console.error('获取OTA信息版本失败:', error);
          this.notifyOnError(OtaError.TIMEOUT_RECEIVE_RESPONSE);
        });
        return;
      case Cmd.STATE_DONE:
        this.cancelTimeout();
        this.notifyOnFinish();
        return;
      default:
        OtaError.REPORT_FROM_DEVICE.deviceErrorCode = status;
        this.cancelTimeout();
        this.notifyOnError(OtaError.REPORT_FROM_DEVICE);
    }
  }

  private processGetInfo(payload: Uint8Array): void {
    this.cancelTimeout();
    const type = payload[2];
    this.processInfo(type, payload.subarray(3));
    if (type === Cmd.CMD_GET_INFO_TYPE_VERSION) {
      void this.getOtaInfoUpdate();
    } else if (type === Cmd.CMD_GET_INFO_TYPE_UPDATE) {
      if (!this.allowedUpdate) {
        this.notifyOnError(OtaError.REFUSED_BY_DEVICE);
        return;
      }
      const problem = this.checkSizes();
      if (problem) {
        console.error('OtaManager: ' + problem);
        this.notifyOnError(OtaError.DATA_READER_ERROR);
        return;
      }
      void this.sendOtaStart();
    }
  }

  /** Sizes the mouse announced that would send nothing, or loop for ever, are refused before a block goes out. */
  private checkSizes(): string | undefined {
    const provider = this.dataProvider;
    if (!provider) return 'no firmware image loaded';
    if (provider.blockSize === 0) return 'block size 0';
    if (provider.packetSize <= START_HEADER_LENGTH) return `packet size ${provider.packetSize} leaves no room for data behind the block header`;
    if (provider.getStartAddress() >= provider.dataSize) return `start address ${provider.getStartAddress()} outside the image`;
    return undefined;
  }

  private processGetInfoTLV(payload: Uint8Array): void {
    if (this.awaiting === 'allInfo') this.cancelTimeout();
    let at = 2;
    while (payload.length - at >= 3) {
      const type = payload[at];
      const length = payload[at + 1];
      const value = payload.subarray(at + 2, Math.min(payload.length, at + 2 + length));
      this.processInfo(type, value);
      at += 2 + length;
    }
    this.checkIfReadyToUpdate();
  }

  private processInfo(type: number, value: Uint8Array): void {
    switch (type) {
      case Cmd.CMD_GET_INFO_TYPE_VERSION: {
        if (value.length !== 2) return;
        const version = i16(value);
        this.deviceFirmwareVersion = version;
        this.notifyOnReceiveVersion(version);
        return;
      }
      case Cmd.CMD_GET_INFO_TYPE_UPDATE: {
        if (value.length !== 11) return;
        // Unsigned: 0xFFFFFFFF is "no block size", and no offset or size is negative.
        const startAddress = u32(value, 0);
        const blockSize = u32(value, 4);
        const packetSize = u16(value, 8);
        const provider = this.dataProvider;
        if (provider) {
          provider.setStartAddress(startAddress);
          provider.setBlockSize(blockSize);
          provider.setPacketSize(packetSize);
        }
        this.blockSize = blockSize;
        this.packetSize = packetSize;
        this.allowedUpdate = value[10] === 1;
        console.log('OtaManager: startAddress = ' + startAddress);
        console.log('OtaManager: blockSize = ' + blockSize);
        console.log('OtaManager: packetSize = ' + packetSize);
        console.log('OtaManager: allowedUpdate = ' + this.allowedUpdate);
        return;
      }
      case Cmd.CMD_GET_INFO_TYPE_CAPABILITIES: {
        if (value.length !== 2) return;
        const flags = i16(value);
        const isTWS = (flags & Cmd.INFO_CAPABILITIES_TWS) !== 0;
        console.log('OtaManager: isTWS: ' + isTWS);
        console.log('OtaManager: isAllowedOTA: ' + ((flags & Cmd.INFO_CAPABILITIES_OTA) !== 0));
        this.notifyOnReceiveIsTWS(isTWS);
        return;
      }
      case Cmd.CMD_GET_INFO_TYPE_STATUS: {
        if (value.length !== 2) return;
        const connected = (i16(value) & Cmd.INFO_STATUS_TWS_CONNECTED) !== 0;
        console.log('OtaManager: isTwsConnected: ' + connected);
        this.notifyOnReceiveTWSConnected(connected);
        return;
      }
      case Cmd.CMD_GET_INFO_TYPE_CHANNEL: {
        if (value.length !== 1) return;
        if (value[0] === Cmd.INFO_CHANNEL_LEFT) {
          console.log('OtaManager: Channel: Left');
          this.notifyOnReceiveChannel(true);
        } else if (value[0] === Cmd.INFO_CHANNEL_RIGHT) {
          console.log('OtaManager: Channel: Right');
          this.notifyOnReceiveChannel(false);
        }
        return;
      }
      case Cmd.CMD_GET_INFO_TYPE_COMVERSION: {
        if (value.length !== 2) return;
        const text = `${value[0]}.${value[1]}`;
        console.log('OtaManager: Communication protocol version: ' + text);
        this.notifyOnReceiveComVersion(text);
        return;
      }
      default:
        return;
    }
  }

  // ---- the response timer ----

  private waitingForTimeout(ms = OtaManager.DEFAULT_TIMEOUT): void {
    this.cancelTimeout();
    if (!this.active) return;
    this.timeoutTimer = setTimeout(() => this.handleTimeout(), ms);
  }

  private handleTimeout(): void {
    this.timeoutTimer = null;
    console.error(`OtaManager: no answer from the mouse (waiting for ${this.awaiting})`);
    this.notifyOnError(OtaError.TIMEOUT_RECEIVE_RESPONSE);
  }

  private cancelTimeout(): void {
    if (this.timeoutTimer !== null) clearTimeout(this.timeoutTimer);
    this.timeoutTimer = null;
  }

  // ---- the listener ----

  private notifyOnReady() { this.eventListener.onOtaReady?.(); }
  private notifyOnStart() { this.eventListener.onOtaStart?.(); }
  private notifyOnProgress(percent: number) { this.eventListener.onOtaProgress?.(percent); }
  private notifyOnPause() { this.eventListener.onOtaPause?.(); }
  private notifyOnContinue() { this.eventListener.onOtaContinue?.(); }
  private notifyOnReceiveVersion(v: number) { this.eventListener.onReceiveVersion?.(v); }
  private notifyOnReceiveIsTWS(v: boolean) { this.eventListener.onReceiveIsTWS?.(v); }
  private notifyOnReceiveTWSConnected(v: boolean) { this.eventListener.onReceiveTWSConnected?.(v); }
  private notifyOnReceiveChannel(v: boolean) { this.eventListener.onReceiveChannel?.(v); }
  private notifyOnReceiveComVersion(v: string) { this.eventListener.onReceiveComVersion?.(v); }

  private notifyOnFinish(): void {
    this.active = false;
    this.eventListener.onOtaFinish?.();
    this.release();
  }

  private notifyOnError(error: OtaError): void {
    this.active = false;
    console.error('OtaManager: ' + error.toString());
    this.eventListener.onOtaError?.(error);
    this.release();
  }
}
