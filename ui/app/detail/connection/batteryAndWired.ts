import { CONNECT_MODE_CABLE } from '@/device/commands/types';

export interface BatteryAndWired {
  battery: number;
  wired: number;
  charge: number;
  online: number;
}

export interface BatterySource {
  deviceStatus: boolean;
  connectedMouse: unknown;
  battery: number;
  chargeFlag: number;
  connectMode: string;
  mouseStatus: number;
}

/** The status a host page or parent frame may ask for; a closed mouse reads as full, wired and offline. */
export function batteryAndWired(state: BatterySource): BatteryAndWired {
  if (!state.deviceStatus || !state.connectedMouse) return { battery: 100, wired: 1, charge: 0, online: 0 };
  return {
    battery: state.battery || 100,
    wired: state.connectMode === CONNECT_MODE_CABLE ? 1 : 0,
    charge: state.chargeFlag ? 1 : 0,
    online: state.mouseStatus || 0,
  };
}

declare global {
  interface Window {
    getBatteryAndWired?: () => Promise<BatteryAndWired>;
  }
}
