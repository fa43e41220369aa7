/**
 * The slice of WebHID that the device library uses. Typed here (rather than
 * with DOM lib types) because WebKitGTK has no WebHID of its own: the host's
 * page script and the simulator provide objects of this shape, so app code
 * checks for methods and never for `instanceof HIDDevice`.
 */

export interface HidCollectionInfo {
  usagePage?: number;
  usage?: number;
  type?: number;
  children?: HidCollectionInfo[];
  inputReports?: unknown[];
  outputReports?: unknown[];
  featureReports?: unknown[];
}

export interface HidInputReportEvent {
  device: HidDeviceLike;
  reportId: number;
  data: DataView;
}

export interface HidConnectionEvent {
  device: HidDeviceLike;
}

export type HidInputReportListener = (event: HidInputReportEvent) => void;
export type HidConnectionListener = (event: HidConnectionEvent) => void;

export interface HidDeviceLike {
  readonly opened: boolean;
  readonly vendorId: number;
  readonly productId: number;
  readonly productName: string;
  readonly collections: HidCollectionInfo[];
  open(): Promise<void>;
  close(): Promise<void>;
  sendReport(reportId: number, data: BufferSource): Promise<void>;
  addEventListener(type: 'inputreport', listener: HidInputReportListener): void;
  removeEventListener(type: 'inputreport', listener: HidInputReportListener): void;
  oninputreport: HidInputReportListener | null;
  /** Registry address, stamped on the object the first time the registry sees it. */
  _address?: string;
}

export interface HidDeviceFilter {
  vendorId?: number;
  productId?: number;
  usagePage?: number;
  usage?: number;
}

export interface HidRequestOptions {
  filters: HidDeviceFilter[];
}

export interface HidLike {
  getDevices(): Promise<HidDeviceLike[]>;
  requestDevice(options: HidRequestOptions): Promise<HidDeviceLike[]>;
  addEventListener(type: 'connect' | 'disconnect', listener: HidConnectionListener): void;
  removeEventListener(type: 'connect' | 'disconnect', listener: HidConnectionListener): void;
}

/** `navigator.hid` where the engine (or the host's script, or the simulator) offers it. */
export function navigatorHid(): HidLike | undefined {
  const nav = (globalThis as { navigator?: { hid?: HidLike } }).navigator;
  return nav?.hid ?? undefined;
}

/** The data bytes of an input report as a plain list of numbers. */
export function reportDataBytes(data: DataView | undefined): number[] {
  if (!data) return [];
  return Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
}
