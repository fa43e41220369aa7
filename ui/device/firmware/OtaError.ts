/** The four ways a firmware update can end in failure. */
export class OtaError extends Error {
  readonly errorCode: number;
  readonly description: string;
  /** The mouse's own status code, for `REPORT_FROM_DEVICE`. */
  deviceErrorCode?: number;

  constructor(errorCode: number, description: string) {
    super(description);
    this.name = 'OtaError';
    this.errorCode = errorCode;
    this.description = description;
  }

  static readonly REPORT_FROM_DEVICE = new OtaError(2000, '设备上报错误');
  static readonly REFUSED_BY_DEVICE = new OtaError(2001, '设备拒绝了升级');
  static readonly TIMEOUT_RECEIVE_RESPONSE = new OtaError(2002, '等待设备回复超时');
  static readonly DATA_READER_ERROR = new OtaError(3000, 'DataReader错误');

  override toString(): string {
    if (this.deviceErrorCode === undefined) return this.description;
    return `${this.description} (错误代码: 0x${this.deviceErrorCode.toString(16).toUpperCase()})`;
  }
}
