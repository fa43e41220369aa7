export * from './types';
export * from './frames';
export * from './decoders';
export { MouseDevice, BATTERY_WAIT_MS, type WriteResult } from './MouseDevice';
