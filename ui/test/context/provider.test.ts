import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { DeviceProvider, useDeviceContext, type DeviceContextValue } from '../../context';
import { DeviceController } from '../../device/context';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let unmount: (() => void) | undefined;
afterEach(() => {
  act(() => unmount?.());
  unmount = undefined;
});

/** Renders a provider around a probe and hands back the latest context value it saw. */
function renderProvider(controller?: DeviceController) {
  const seen: { value?: DeviceContextValue } = {};
  function Probe() {
    seen.value = useDeviceContext();
    return null;
  }
  const root = createRoot(document.createElement('div'));
  act(() => root.render(createElement(DeviceProvider, { controller, t: (k: string) => `t(${k})`, children: createElement(Probe) })));
  unmount = () => root.unmount();
  return seen;
}

describe('DeviceProvider', () => {
  it('starts closed with the documented start values', () => {
    const seen = renderProvider();
    expect(seen.value).toMatchObject({
      deviceStatus: false,
      connectedMouse: undefined,
      deviceVersion: '1.0.1',
      connectMode: 'USB',
      currentTab: 'home',
      selKeyIndex: -1,
      profileIndex: 0,
      dpiSyncData: true,
      hasMacroType4: false,
    });
    expect(seen.value!.profile.profiles).toEqual([]);
    expect(seen.value!.macro.macroList).toEqual([]);
  });

  it('renders again when the device state, the profiles or the macros change', async () => {
    const { controller } = makeRig();
    const seen = renderProvider(controller);
    await act(async () => {
      await seen.value!.connectMouse();
    });
    expect(seen.value).toMatchObject({ deviceStatus: true, deviceName: 'KORVELINE J7', battery: 87 });
    expect(seen.value!.profile.profiles).toHaveLength(1);

    act(() => seen.value!.profile.createProfile('second', 0));
    expect(seen.value!.profile.profiles.map((p) => p.name)).toEqual(['onboardConfig', 'second']);
    act(() => seen.value!.setProfileIndex(1));
    expect(seen.value!.profileIndex).toBe(1);
    act(() => seen.value!.macro.createMacro('m'));
    expect(seen.value!.macro.macroList.map((m) => m.name)).toEqual(['m']);
    act(() => seen.value!.setCurrentTab('dpi'));
    expect(seen.value!.currentTab).toBe('dpi');
  });
});
