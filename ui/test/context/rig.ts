import { afterEach, beforeEach, vi } from 'vitest';
import { DeviceController } from '../../device/context';
import { vendorConfigFilter } from '../../device/hid/constants';
import { createJ7Sim, installFakeHid, type J7Sim, type J7SimOptions } from '../../sim';

export const t = (key: string) => `t(${key})`;

export interface Rig {
  sim: J7Sim;
  controller: DeviceController;
  /** Opens the cable mouse (or the named one) and clears the wire log. */
  open(name?: string): Promise<boolean>;
  /** Command codes sent to a product since the log was last cleared. */
  commands(product?: 'cable' | 'dongle'): number[];
}

let uninstall: (() => void) | undefined;

/** A simulated mouse behind a fake navigator.hid, and a fresh controller on it. */
export function makeRig(options: J7SimOptions = {}): Rig {
  uninstall?.();
  const sim = createJ7Sim(options);
  uninstall = installFakeHid(sim.hid);
  const controller = new DeviceController({ storage: localStorage, t });
  return {
    sim,
    controller,
    async open(name = '') {
      const opened = await controller.connectMouse([...vendorConfigFilter], name);
      sim.log.clear();
      return opened;
    },
    commands: (product = 'cable') => sim.log.commands(product),
  };
}

/** Quiet console and clean storage around every test of the context. */
export function useContextTestSetup(): void {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    uninstall?.();
    uninstall = undefined;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });
}
