import { describe, expect, it } from 'vitest';
import type { MouseKey } from '../../device/commands/types';
import { defaultProfiles, type Profile } from '../../device/profiles';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();

const custom = (): Profile => ({
  name: 'custom',
  active: false,
  mouseKeys: [
    { index: 0, keyValue: 0, keyName: 'leftButton', lang: '102', type: 32, code1: 1, code2: 0, code3: 0 },
    { index: 1, keyValue: 1, keyName: 'C', lang: '104', type: 16, code1: 0, code2: 6, code3: 0 },
    { index: 2, keyValue: 2, keyName: 'middleButton', lang: '105', type: 32, code1: 4, code2: 0, code3: 0 },
    { index: 3, keyValue: 3, keyName: 'forward', lang: '107', type: 32, code1: 16, code2: 0, code3: 0 },
    { index: 4, keyValue: 4, keyName: 'backward', lang: '106', type: 32, code1: 8, code2: 0, code3: 0 },
  ],
  defaultConfig: { report_rate: 1, dpi_index: 0, dpi_count: 2, dpi1_value: 400, dpi2_value: 900, sleep_light: 5 },
});

/** Waits until the mouse has answered everything queued so far. */
const drained = async (rig: ReturnType<typeof makeRig>, count: number) => expect.poll(() => rig.commands().length).toBe(count);

describe('loading a profile', () => {
  it('shows it and sends its keys, then its settings, without waiting for them', async () => {
    const rig = makeRig();
    await rig.open();
    const profile = custom();
    rig.controller.setDpiSyncData(false);
    rig.controller.loadCustomProfile(profile);
    expect(rig.controller.getState()).toMatchObject({ mouseKeys: profile.mouseKeys, mouseConfigInfo: profile.defaultConfig, dpiSyncData: true });
    await drained(rig, 2);
    expect(rig.commands()).toEqual([0x09, 0x0f]);
    const mouse = rig.sim.mouse().state;
    expect(mouse.bindings.slice(0, 5)).toEqual(profile.mouseKeys.map((k) => [k.type, k.code1, k.code2, k.code3]));
    expect(mouse.settings).toMatchObject({ reportRate: 1, dpiCount: 2, dpi: [400, 900, 0, 0, 0, 0], sleepMinutes: 5 });
  });

  it('sends nothing while no device is open', async () => {
    const rig = makeRig();
    await rig.open();
    const device = rig.controller.getState().connectedMouse!;
    rig.controller.disconnectMouse();
    rig.controller.loadCustomProfile(custom());
    // A read queued behind anything the load might have queued.
    await device.getVersionInfo();
    expect(rig.commands()).toEqual([0x04]);
    expect(rig.controller.getState().mouseKeys[1].code2).toBe(6);
  });
});

describe('resetting keys', () => {
  it('one key: takes the model default at its position, stores it in the profile, sends the key write', async () => {
    const rig = makeRig();
    rig.sim.mouse().state.bindings[2] = [0x10, 0x00, 0x04, 0x00];
    await rig.open();
    const device = rig.controller.getState().connectedMouse!;
    expect(rig.controller.getState().mouseKeys[2].type).toBe(16);
    await rig.controller.resetSingleKey(device, 2);
    const keys = rig.controller.getState().mouseKeys;
    expect(keys[2]).toEqual({ index: 2, keyValue: 2, keyName: 'middleButton', lang: '105', type: 32, code1: 4, code2: 0, code3: 0 });
    expect(rig.controller.profile.profiles[0].mouseKeys).toEqual(keys);
    await drained(rig, 1);
    expect(rig.commands()).toEqual([0x09]);
    expect(rig.sim.mouse().state.bindings[2]).toEqual([0x20, 0x04, 0, 0]);
  });

  it('one key outside the list: nothing changes and nothing is sent', async () => {
    const rig = makeRig();
    await rig.open();
    const before = rig.controller.getState().mouseKeys;
    const device = rig.controller.getState().connectedMouse!;
    await rig.controller.resetSingleKey(device, 17);
    expect(rig.controller.getState().mouseKeys).toBe(before);
    await device.getVersionInfo();
    expect(rig.commands()).toEqual([0x04]);
  });

  it('all keys: the model defaults, then the reset frame rather than the default keys', async () => {
    const rig = makeRig();
    rig.sim.mouse().state.bindings[1] = [0x10, 0x00, 0x04, 0x00];
    await rig.open();
    await rig.controller.resetAllMouseKeys(rig.controller.getState().connectedMouse);
    expect(rig.commands()).toEqual([0x09]);
    expect(rig.sim.mouse().state.bindings).toEqual([
      [0x20, 0x01, 0, 0],
      [0x20, 0x02, 0, 0],
      [0x20, 0x04, 0, 0],
      [0x20, 0x08, 0, 0],
      [0x20, 0x10, 0, 0],
      [0, 0, 0, 0],
      [0, 0, 0, 0],
      [0, 0, 0, 0],
    ]);
    const keys = rig.controller.getState().mouseKeys;
    expect(keys.map((k) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']);
    expect(rig.controller.profile.profiles[0].mouseKeys).toEqual(keys);
  });
});

describe('restoring the factory settings', () => {
  it('writes the model settings, then resets the keys, and stores both in the profile at profileIndex', async () => {
    const rig = makeRig();
    const mouse = rig.sim.mouse().state;
    mouse.settings.sleepMinutes = 60;
    mouse.settings.dpiIndex = 4;
    await rig.open();
    const { controller } = rig;
    controller.profile.createProfile('mine', 0);
    controller.profile.activeProfile(1);
    controller.setProfileIndex(1);
    controller.setDpiSyncData(false);
    await controller.restoreFactorySettings(controller.getState().connectedMouse);

    expect(rig.commands()).toEqual([0x0f, 0x09]);
    const block = controller.getState().mouseConfigInfo;
    expect(block).toEqual({
      light_mode: 0,
      report_rate: 3,
      dpi_index: 1,
      dpi_flag: 6,
      dpi_count: 6,
      dpi1_value: 800,
      dpi2_value: 1600,
      dpi3_value: 2400,
      dpi4_value: 3200,
      dpi5_value: 6400,
      dpi6_value: 12000,
      scroll_flag: 0,
      lod_value: 1,
      sensor_flag: 0,
      key_respond: 8,
      sleep_light: 10,
      highspeed_mode: 0,
      wakeup_flag: 0,
      move_light_flag: 0,
    });
    expect(controller.getState().dpiSyncData).toBe(true);
    expect(mouse.settings).toMatchObject({ sleepMinutes: 10, dpiIndex: 1 });
    const [builtIn, mine] = controller.profile.profiles;
    expect(mine.defaultConfig).toEqual(block);
    expect(mine.mouseKeys.map((k: MouseKey) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']);
    expect(builtIn.defaultConfig).toEqual(defaultProfiles[0].defaultConfig);
  });
});
