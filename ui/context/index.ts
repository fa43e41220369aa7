export { DeviceContext, DeviceProvider, useDeviceContext, useProfiles, useMacros } from './DeviceContext';
export type { DeviceContextValue, ProfilesView, MacrosView } from './DeviceContext';
