export {
  DeviceController,
  MacroChangeNotTakenError,
  MacroKeysNotTakenError,
  type DeviceControllerOptions,
  type KeyEdit,
  type ProfileSwitchOutcome,
  type Update,
} from './DeviceController';
export { initialDeviceState, initialDpiConfig, type DeviceState } from './state';
export { compareVersions, MACRO_TYPE4_VERSION } from './versions';
export { mergeDeviceKeys } from './keyMerge';
export { openMouse, getLastMouseDevice } from './openMouse';
export { isOpenFailure, type OpenFailure, type OpenFailureKind } from './openFailure';
