/**
 * The device context tells the truth about the mouse: a failed open is no connection, a
 * failed write is undone, the mouse's own DPI press reaches the block the tabs write, a
 * refused macro list is not stored, model data is handed out as copies, and a replug
 * leaves nothing behind.
 */
import { describe, expect, it, vi } from 'vitest';
import type { MouseKey } from '../../device/commands/types';
import { MAX_MACROS, type Macro } from '../../device/macros';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();

const settled = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('opening', () => {
  it('a failed open ends the attempt: false, not connected, nothing to write to', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rig = makeRig();
    rig.sim.cable.config!.failNextOpen = new Error('access denied');
    await expect(rig.open()).resolves.toBe(false);
    expect(rig.controller.getState()).toMatchObject({ deviceStatus: false, connectedMouse: undefined });
    await expect(rig.controller.applyMouseConfig({ sleep_light: 3 })).resolves.toBe(false);

    // The next attempt opens the same device object again.
    await expect(rig.open()).resolves.toBe(true);
    expect(rig.sim.cable.config!.listenerCount).toBe(1);
  });

  it('a mouse on firmware "1.9" shows version 1.9 and offers no macro type 4', async () => {
    const rig = makeRig({ cable: { state: { version: '1.9' } } });
    await rig.open();
    expect(rig.controller.getState()).toMatchObject({ deviceVersion: '1.9', dongleVersion: '1.9', hasMacroType4: false });
  });
});

describe('the DPI button on the mouse', () => {
  it('a press then a performance write keeps the pressed level at offset 11, in the context and the profile', async () => {
    const rig = makeRig();
    await rig.open();
    const { controller, sim } = rig;
    expect(controller.getState().mouseConfigInfo?.dpi_index).toBe(1);
    sim.mouse().pressDpiButton();
    await settled();
    expect(controller.getState()).toMatchObject({ mouseDpi: 2, mouseConfigInfo: { dpi_index: 2 } });
    expect(controller.profile.profiles[0].defaultConfig.dpi_index).toBe(2);

    await expect(controller.applyMouseConfig({ sleep_light: 20 })).resolves.toBe(true);
    const [write] = sim.log.sent(0x0f);
    expect([write.data[11], write.data[9], write.data[51]]).toEqual([3, 4, 20]);
    expect(sim.mouse().state.settings.dpiIndex).toBe(2);
  });
});

describe('a write that does not reach the mouse', () => {
  it('applyMouseConfig resolves false and the context and profile show what the mouse holds', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rig = makeRig();
    await rig.open();
    const { controller, sim } = rig;
    await controller.applyMouseConfig({ sleep_light: 20 });
    const before = controller.getState().mouseConfigInfo;
    sim.setKnobs({ failWrites: 1 });
    await expect(controller.applyMouseConfig({ sleep_light: 45, dpi_index: 4 })).resolves.toBe(false);
    expect(controller.getState().mouseConfigInfo).toEqual(before);
    expect(controller.getState().mouseDpi).toBe(1);
    expect(controller.profile.profiles[0].defaultConfig).toEqual(before);
    expect(sim.mouse().state.settings.sleepMinutes).toBe(20);
  });

  it('applyMouseKeys resolves false and gives the keys shown and stored back', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rig = makeRig();
    await rig.open();
    const { controller, sim } = rig;
    controller.profile.updateMouseKeys(0, controller.getState().mouseKeys);
    const before = controller.getState().mouseKeys;
    const edited = (keys: readonly MouseKey[]): MouseKey[] => keys.map((key, i) => (i === 1 ? { ...key, type: 0x10, code1: 0, code2: 4, keyName: 'A' } : key));
    sim.setKnobs({ failWrites: 1 });
    await expect(controller.applyMouseKeys(edited)).resolves.toBe(false);
    expect(controller.getState().mouseKeys).toBe(before);
    expect(controller.profile.profiles[0].mouseKeys).toEqual(before);

    await expect(controller.applyMouseKeys(edited)).resolves.toBe(true);
    expect(sim.mouse().state.bindings[1]).toEqual([0x10, 0, 4, 0]);
  });
});

describe('a macro list the image builder refuses', () => {
  const named = (name: string): Macro => ({ name, type: 0, actions: [] });

  it.each([
    ['33 macros', Array.from({ length: MAX_MACROS + 1 }, (_, i) => named('m' + i))],
    ['a delay beyond the 16-bit field', [{ name: 'long', type: 0, actions: [{ id: 'a', type: 1, webCode: 'KeyA', action: 'keydown' }, { id: 'd', type: 2, action: 'time', delay: 70000 }] } as Macro]],
    ['a name of 21 characters', [named('x'.repeat(21))]],
  ])('%s: saveMacros rejects and leaves storage and the list unchanged', async (_name, list) => {
    const rig = makeRig();
    await rig.open();
    const { controller } = rig;
    await controller.saveMacros([named('kept')]);
    const storedBefore = localStorage.getItem('macro_KORVELINE J7');
    const listBefore = controller.macro.macroList;
    rig.sim.log.clear();
    await expect(controller.saveMacros(list)).rejects.toThrow();
    expect(localStorage.getItem('macro_KORVELINE J7')).toBe(storedBefore);
    expect(controller.macro.macroList).toBe(listBefore);
    expect(rig.sim.log.commands()).toEqual([]);
  });

  it('setMacroList itself keeps the limits', () => {
    const { controller } = makeRig();
    controller.macro.initMacro('KORVELINE J7');
    expect(controller.macro.setMacroList(Array.from({ length: MAX_MACROS + 1 }, (_, i) => named('m' + i)))).toBe(false);
    expect(controller.macro.setMacroList([named('')])).toBe(false);
    expect(controller.macro.macroList).toEqual([]);
    expect(controller.macro.setMacroList([named('ok')])).toBe(true);
  });
});

describe('model data', () => {
  it('is handed out as copies: an in-place edit does not change a later factory restore', async () => {
    const rig = makeRig();
    await rig.open();
    const { controller } = rig;
    const mouse = controller.getState().connectedMouse!;
    const defaults = (await mouse.loadDefaultConfig())!;
    defaults.keys[1].code1 = 99;
    defaults.config.dpi1_value = 123;
    controller.getState().mouseDPIGroups[0].dpiValue = 1;
    await controller.restoreFactorySettings(mouse);
    expect(controller.getState().mouseKeys[1].code1).toBe(2);
    expect(controller.getState().mouseConfigInfo?.dpi1_value).not.toBe(123);
    expect(controller.getState().mouseDPIGroups[0].dpiValue).not.toBe(1);
  });
});

describe('a replugged mouse', () => {
  it('connecting again after a replug leaves one listener, on the new device only', async () => {
    const rig = makeRig();
    await rig.open();
    const old = rig.sim.cable.config!;
    rig.sim.disconnect();
    rig.controller.disconnectMouse();
    const fresh = rig.sim.connect();
    await expect(rig.open()).resolves.toBe(true);
    expect([old.listenerCount, old.oninputreport]).toEqual([0, null]);
    expect(fresh.listenerCount).toBe(1);
    rig.sim.mouse().sendBattery(40, 1);
    await settled();
    expect(rig.controller.getState()).toMatchObject({ battery: 40, chargeFlag: 1 });
  });
});
