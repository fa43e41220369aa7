import { act, createElement, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { DeviceProvider, useDeviceContext, useDeviceFields, type DeviceContextValue } from '../../context';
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

  it.each([
    [
      'a profile list',
      (value: DeviceContextValue) => value.profile.setProfiles([{ name: 'onboardConfig', active: true, mouseKeys: [], defaultConfig: {} }]),
      (value: DeviceContextValue) => value.profile.profiles.length,
      1,
    ],
    [
      'a macro list',
      (value: DeviceContextValue) => value.macro.setMacroList([{ name: 'from a child', type: 0, actions: [] }]),
      (value: DeviceContextValue) => value.macro.macroList.length,
      1,
    ],
    ['the device state', (value: DeviceContextValue) => value.setCurrentTab('dpi'), (value: DeviceContextValue) => value.currentTab, 'dpi'],
  ] as const)('shows %s that a child changes in its own mount effect', (_name, change, shown, expected) => {
    const seen: { value?: DeviceContextValue } = {};
    function Child() {
      const value = useDeviceContext();
      seen.value = value;
      useEffect(() => {
        change(value);
      }, []);
      return null;
    }
    const root = createRoot(document.createElement('div'));
    act(() => root.render(createElement(DeviceProvider, { children: createElement(Child) })));
    unmount = () => root.unmount();
    expect(shown(seen.value!)).toBe(expected);
  });

  // A screen that names its fields is drawn again for those and for nothing else: while a mouse
  // opens, every other change would otherwise redraw it.
  it.each([
    ['the battery', ['battery'] as const, (value: DeviceContextValue) => value.setCurrentTab('dpi'), false],
    ['the battery', ['battery'] as const, (value: DeviceContextValue) => value.setSelKeyIndex(3), false],
    ['the current tab', ['currentTab'] as const, (value: DeviceContextValue) => value.setCurrentTab('dpi'), true],
    ['the profile store', ['profile'] as const, (value: DeviceContextValue) => value.profile.setProfiles([{ name: 'a', active: true, mouseKeys: [], defaultConfig: {} }]), true],
    ['the profile store', ['profile'] as const, (value: DeviceContextValue) => value.macro.createMacro('m'), false],
    ['the profile index', ['profileIndex'] as const, (value: DeviceContextValue) => value.macro.createMacro('m'), false],
    ['the macro store', ['macro'] as const, (value: DeviceContextValue) => value.macro.createMacro('m'), true],
    ['the controller', ['controller', 'setCurrentTab'] as const, (value: DeviceContextValue) => value.setCurrentTab('dpi'), false],
  ])('a screen that reads %s (%j) draws again on a change: %#', (_name, fields, change, drawsAgain) => {
    const whole: { value?: DeviceContextValue } = {};
    function Whole() {
      whole.value = useDeviceContext();
      return null;
    }
    let draws = 0;
    const picked: { value?: Partial<DeviceContextValue> } = {};
    function Screen() {
      draws++;
      picked.value = useDeviceFields(...fields);
      return null;
    }
    const root = createRoot(document.createElement('div'));
    const children = [createElement(Whole, { key: 'w' }), createElement(Screen, { key: 's' })];
    act(() => root.render(createElement(DeviceProvider, { controller: makeRig().controller, children })));
    unmount = () => root.unmount();
    const first = picked.value;
    const before = draws;
    act(() => change(whole.value!));
    expect(draws > before).toBe(drawsAgain);
    expect(picked.value === first).toBe(!drawsAgain);
    // What it holds is the current value either way.
    for (const field of fields) expect(picked.value![field]).toBe(whole.value![field]);
  });

  it('a screen that names its fields sees a change a child makes in its own mount effect', () => {
    const seen: { tab?: string } = {};
    function Child() {
      const { setCurrentTab } = useDeviceFields('setCurrentTab');
      useEffect(() => setCurrentTab('dpi'), [setCurrentTab]);
      return null;
    }
    function Screen() {
      seen.tab = useDeviceFields('currentTab').currentTab;
      return null;
    }
    const root = createRoot(document.createElement('div'));
    act(() => root.render(createElement(DeviceProvider, { children: [createElement(Screen, { key: 's' }), createElement(Child, { key: 'c' })] })));
    unmount = () => root.unmount();
    expect(seen.tab).toBe('dpi');
  });
});
