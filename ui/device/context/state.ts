/** What the device context knows of the opened mouse, with the values a provider starts with. */
import type { ConfigBlock, MouseKey } from '../commands/types';
import type { MouseDevice } from '../commands/MouseDevice';
import type { DpiConfig, DpiLevel, KeyLayout } from '../tables/types';
import type { OpenFailure } from './openFailure';

export interface DeviceState {
  /** A device is open: from the second step of opening until `disconnectMouse`. */
  deviceStatus: boolean;
  connectedMouse: MouseDevice | undefined;
  /** Product name as the HID registry gives it ("USB DONGLE" for the receiver). */
  deviceName: string;
  /** The same name: the identity under which profiles are loaded. */
  deviceId: string;
  deviceVersion: string;
  dongleVersion: string;
  mouseDeviceInfo: string;
  /** Always holds the current `mouseDeviceInfo`, for readers inside callbacks. */
  mouseDeviceInfoRef: { current: string };
  connectMode: string;
  battery: number;
  chargeFlag: number;
  /** Status byte of the last 0xED report: the mouse's online state. */
  mouseStatus: number;
  /** Selected DPI level, 0-based. */
  mouseDpi: number;
  /** Polling-rate index, 0-based. */
  mouseReportRate: number;
  mouseConfigInfo: Partial<ConfigBlock> | undefined;
  mouseKeys: MouseKey[];
  /**
   * The opening's key read is over: `mouseKeys` hold what the mouse holds (or, when it did not
   * answer, the model's defaults). Before that they are the model's defaults only.
   */
  keysRead: boolean;
  mouseLayout: KeyLayout[];
  mouseDPIInfo: DpiConfig;
  mouseDPIGroups: DpiLevel[];
  /** The DPI tab must take its levels again from `mouseConfigInfo`. */
  dpiSyncData: boolean;
  /** Firmware 2.0.0 or later: macro type 4 is offered. */
  hasMacroType4: boolean;
  currentTab: string;
  selKeyIndex: number;
  /** Nothing sets it; the device page ignores a removal while it is true. */
  matchMode: boolean;
  /** Why the last opening found no mouse or could not open it; cleared when one opens. */
  openFailure: OpenFailure | undefined;
}

export const initialDpiConfig: DpiConfig = {
  min: 200,
  max: 12000,
  defaultCount: 6,
  defaultSelected: 2,
  sliderMarks: [200, 400, 600, 800, 1000, 12000],
};

export function initialDeviceState(): DeviceState {
  return {
    deviceStatus: false,
    connectedMouse: undefined,
    deviceName: '',
    deviceId: '',
    deviceVersion: '1.0.1',
    dongleVersion: '1.0.1',
    mouseDeviceInfo: '',
    mouseDeviceInfoRef: { current: '' },
    connectMode: 'USB',
    battery: 0,
    chargeFlag: 0,
    mouseStatus: 0,
    mouseDpi: 0,
    mouseReportRate: 0,
    mouseConfigInfo: undefined,
    mouseKeys: [],
    keysRead: false,
    mouseLayout: [],
    mouseDPIInfo: { ...initialDpiConfig, sliderMarks: [...initialDpiConfig.sliderMarks] },
    mouseDPIGroups: [],
    dpiSyncData: true,
    hasMacroType4: false,
    currentTab: 'home',
    selKeyIndex: -1,
    matchMode: false,
    openFailure: undefined,
  };
}
