export * from './constants';
export * from './webhid';
export * from './naming';
export { HidRegistry, getDeviceType, isDeviceOfType, hasConfigCollection, registerDevice, newDeviceAddress } from './HidRegistry';
export type { HidDeviceRecord } from './HidRegistry';
export { HidDeviceHandle, reportBuffers, readWaiters, REPORT_BUFFER_CAP } from './HidDeviceHandle';
export type { BufferedReport, ReadCallback } from './HidDeviceHandle';
export { ConnectionMonitor } from './ConnectionMonitor';
export type { ConnectionEventName, ConnectionListener } from './ConnectionMonitor';
