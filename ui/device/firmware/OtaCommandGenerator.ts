import { OTA_IDENTIFICATION } from './identification';

const u16 = (value: number) => [value & 0xff, (value >>> 8) & 0xff];
const u32 = (value: number) => [value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, (value >>> 24) & 0xff];

/** Builds the payloads of the update interface, each numbered command with the low byte of a running counter. */
export class OtaCommandGenerator {
  /** Fixed tail of the UPDATE request (88, little-endian); it does not follow the image's size. */
  static readonly FILE_SIZE: readonly number[] = [88, 0, 0, 0];
  static readonly CMD_OTA_IDENTIFICATION = OTA_IDENTIFICATION;
  static readonly CMD_OTA_INFO = 0xa0;
  static readonly CMD_SEND_DATA = 0x20;
  static readonly CMD_GET_INFO = 0x91;
  static readonly CMD_NOTIFY_STATUS = 0x90;
  static readonly CMD_GET_INFO_TLV = 0x92;
  static readonly STATE_OK = 0;
  static readonly STATE_ERR_SEQ = 0x40;
  static readonly STATE_TWS_DISCONNECTED = 0x80;
  static readonly STATE_DONE = 0xff;
  static readonly STATE_PAUSE = 0xfd;
  static readonly STATE_CONTINUE = 0xfe;
  static readonly CMD_GET_INFO_TYPE_VERSION = 1;
  static readonly CMD_GET_INFO_TYPE_UPDATE = 2;
  static readonly CMD_GET_INFO_TYPE_CAPABILITIES = 3;
  static readonly INFO_CAPABILITIES_TWS = 1;
  static readonly INFO_CAPABILITIES_OTA = 2;
  static readonly CMD_GET_INFO_TYPE_STATUS = 4;
  static readonly INFO_STATUS_TWS_CONNECTED = 1;
  static readonly CMD_GET_INFO_TYPE_CHANNEL = 6;
  static readonly INFO_CHANNEL_RIGHT = 0;
  static readonly INFO_CHANNEL_LEFT = 1;
  static readonly CMD_GET_INFO_TYPE_COMVERSION = 7;

  /** Counts on past 255; only its low byte goes on the wire. */
  seqNum = 0;
  /** The number the last start header took, so a resent block repeats its numbers. */
  seqNumBlock = 0;

  reset(): void {
    this.seqNum = 0;
    this.seqNumBlock = 0;
  }

  fallBack(): void {
    this.seqNum = this.seqNumBlock;
  }

  private nextSeq(): number {
    return this.seqNum++ & 0xff;
  }

  cmdOtaIdentification(): Uint8Array {
    return Uint8Array.from(OTA_IDENTIFICATION);
  }

  generateCmdGetInfoData(type: number, data?: ArrayLike<number>): number[] {
    return [type, data ? data.length : 0, ...Array.from(data ?? [])];
  }

  cmdDataGetInfoVersion(): number[] {
    return this.generateCmdGetInfoData(OtaCommandGenerator.CMD_GET_INFO_TYPE_VERSION);
  }

  cmdDataGetInfoTWS(): number[] {
    return this.generateCmdGetInfoData(OtaCommandGenerator.CMD_GET_INFO_TYPE_CAPABILITIES);
  }

  cmdDataGetInfoStatus(): number[] {
    return this.generateCmdGetInfoData(OtaCommandGenerator.CMD_GET_INFO_TYPE_STATUS);
  }

  cmdDataGetInfoChannel(): number[] {
    return this.generateCmdGetInfoData(OtaCommandGenerator.CMD_GET_INFO_TYPE_CHANNEL);
  }

  cmdGetAllInfo(): Uint8Array {
    return Uint8Array.from([
      OtaCommandGenerator.CMD_GET_INFO_TLV,
      this.nextSeq(),
      ...this.cmdDataGetInfoVersion(),
      ...this.cmdDataGetInfoTWS(),
      ...this.cmdDataGetInfoStatus(),
      ...this.cmdDataGetInfoChannel(),
    ]);
  }

  cmdGetInfoVersion(): Uint8Array {
    return Uint8Array.from([OtaCommandGenerator.CMD_GET_INFO, this.nextSeq(), OtaCommandGenerator.CMD_GET_INFO_TYPE_VERSION]);
  }

  cmdGetInfoUpdate(version: number, hash: ArrayLike<number>): Uint8Array {
    if (!hash || hash.length < 4) throw new Error('hashData长度必须至少为4字节');
    return Uint8Array.from([
      OtaCommandGenerator.CMD_GET_INFO,
      this.nextSeq(),
      OtaCommandGenerator.CMD_GET_INFO_TYPE_UPDATE,
      ...u16(version),
      hash[0], hash[1], hash[2], hash[3],
      ...OtaCommandGenerator.FILE_SIZE,
    ]);
  }

  cmdStartSendHeader(start: number, length: number): Uint8Array {
    this.seqNumBlock = this.seqNum;
    return this.blockHeader(start, length);
  }

  cmdReSendHeader(start: number, length: number): Uint8Array {
    return this.blockHeader(start, length);
  }

  cmdSendDataHeader(): Uint8Array {
    return Uint8Array.from([OtaCommandGenerator.CMD_SEND_DATA, this.nextSeq()]);
  }

  private blockHeader(start: number, length: number): Uint8Array {
    return Uint8Array.from([OtaCommandGenerator.CMD_OTA_INFO, this.nextSeq(), ...u32(start), ...u32(length)]);
  }
}
