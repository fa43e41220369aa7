import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DeviceProvider, useDeviceContext } from '@/context';
import { DeviceController } from '@/device/context';
import { createJ7Sim, installFakeHid, type J7Sim } from '@/sim';
import { useDeviceConnection } from './useDeviceConnection';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let cleanups: (() => void)[] = [];

beforeEach(() => {
  localStorage.clear();
  for (const method of ['log', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});

afterEach(() => {
  for (const cleanup of cleanups.splice(0).reverse()) cleanup();
  vi.restoreAllMocks();
});

/** The device page's connection alone, around a controller of a simulated mouse that refuses to open. */
function renderConnection(sim: J7Sim, routeName = 'KORVELINE J7') {
  cleanups.push(installFakeHid(sim.hid));
  const controller = new DeviceController({ storage: localStorage });
  function Connection() {
    useDeviceConnection(routeName, useDeviceContext());
    return null;
  }
  const root = createRoot(document.createElement('div'));
  act(() => root.render(createElement(DeviceProvider, { controller, children: createElement(Connection) })));
  cleanups.push(() => act(() => root.unmount()));
  return controller;
}

/** Lets every attempt under way run to its end. */
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 20)));

const refusingSim = () => createJ7Sim({ cable: { openError: { name: 'NotAllowedError', message: 'permission denied' } } });

describe('the device page with a mouse that cannot be opened', () => {
  it('tries once on arrival, not again on every render', async () => {
    const sim = refusingSim();
    const controller = renderConnection(sim);
    await settle();
    expect(controller.getState().openFailure?.kind).toBe('noAccess');
    // Anything that draws the page again (here: the shown tab) is no reason to try again.
    for (const tab of ['mousedpi', 'mouseconfig', 'mousesetting', 'mousekey']) {
      act(() => controller.setCurrentTab(tab));
      await settle();
    }
    expect(sim.product('cable').config!.openCalls).toBe(1);
  });

  it('tries again once per plug event, and stays failed while the access is missing', async () => {
    const sim = refusingSim();
    const controller = renderConnection(sim);
    await settle();
    sim.disconnect('cable');
    // A replug announces both interfaces of the mouse: two events, at most two attempts.
    sim.connect('cable');
    await settle();
    act(() => controller.setCurrentTab('mousedpi'));
    await settle();
    const replugged = sim.product('cable').config!;
    expect(replugged.openCalls).toBeGreaterThanOrEqual(1);
    expect(replugged.openCalls).toBeLessThanOrEqual(2);
    expect(controller.getState()).toMatchObject({ deviceStatus: false, openFailure: { kind: 'noAccess' } });
  });

  it('opens the mouse that arrives with access after a refusal', async () => {
    const sim = refusingSim();
    const controller = renderConnection(sim);
    await settle();
    sim.disconnect('cable');
    sim.product('cable').openError = undefined;
    sim.connect('cable');
    await vi.waitFor(() => expect(controller.getState().deviceStatus).toBe(true), { timeout: 10_000 });
    expect(controller.getState().openFailure).toBeUndefined();
    expect(sim.product('cable').config!.openCalls).toBe(1);
  });
});
