export { DeviceProvider, useDeviceContext, useDeviceFields, useProfiles, useMacros } from './DeviceContext';
export type { DeviceContextValue, ProfilesView, MacrosView } from './DeviceContext';
