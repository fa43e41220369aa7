/**
 * Changes that reach the mouse in two frames (a profile switch: keys then settings; a factory
 * restore: settings then the key reset; a macro change: the image then the keys) go by the same
 * rule as a single edit: the mouse takes the whole change or none of it, and what the screen and
 * the stores end with is what the mouse holds, also when a frame is refused or lands late. A late
 * landing that completes the change is told (`onLanded`).
 */
import { describe, expect, it, vi } from 'vitest';
import type { MouseKey } from '../../device/commands/types';
import type { DeviceController } from '../../device/context';
import { buildMacroImage, type Macro, type MacroAction } from '../../device/macros';
import { decodeMacroImage } from '../../sim';
import { PROFILES_STORAGE_KEY, defaultProfiles, type Profile } from '../../device/profiles';
import { WRITE_TIMEOUT_MS } from '../../device/transport/CommandTransport';
import type { J7Knobs, J7Sim } from '../../sim';
import { makeRig, useContextTestSetup, type Rig } from './rig';

useContextTestSetup();

/** Past the transport's bound, well before the test's own. */
const LATE_MS = WRITE_TIMEOUT_MS + 400;
const LATE_TEST_MS = 15_000;
const lateBy = (command: number): Partial<J7Knobs> => ({ slowWrites: 1, slowWriteMs: LATE_MS, faultCommand: command });
const refused = (command: number): Partial<J7Knobs> => ({ failWrites: 1, faultCommand: command });

/** An `onLanded` that records its call. */
function landing() {
  let told = false;
  return {
    onLanded: () => {
      told = true;
    },
    told: () => told,
    /** Waits for the call, failing (rather than hanging) when it never comes. */
    wait: () => expect.poll(() => told, { timeout: LATE_MS + 2000 }).toBe(true),
  };
}

const keyRecords = (keys: readonly MouseKey[]) => keys.slice(0, 5).map((k) => [k.type, k.code1, k.code2, k.code3]);
const storedText = () => localStorage.getItem(PROFILES_STORAGE_KEY);

async function opened(setUp: (sim: J7Sim) => void = () => {}): Promise<Rig> {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const rig = makeRig();
  setUp(rig.sim);
  expect(await rig.open()).toBe(true);
  return rig;
}

describe('a profile switch', () => {
  /** "Work" differs from the mouse in its polling rate and its right button. */
  function work(): Profile {
    const p = { ...structuredClone(defaultProfiles[0] as Profile), name: 'Work', active: false };
    p.mouseKeys[1] = { ...p.mouseKeys[1], code1: 16 };
    p.defaultConfig = { ...p.defaultConfig, report_rate: 0 };
    return p;
  }

  async function withWork() {
    localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([{ ...structuredClone(defaultProfiles[0] as Profile), active: true }, work()]));
    const rig = await opened();
    const before = { text: storedText(), keys: rig.controller.getState().mouseKeys, block: rig.controller.getState().mouseConfigInfo };
    return { ...rig, before };
  }

  const onWork = (rig: Rig) => ({
    mouse: { rate: rig.sim.mouse().state.settings.reportRate, right: rig.sim.mouse().state.bindings[1] },
    shown: { rate: rig.controller.getState().mouseConfigInfo?.report_rate, right: rig.controller.getState().mouseKeys[1].code1 },
    index: rig.controller.profileIndex,
    active: rig.controller.profile.profiles.map((p) => p.active),
  });
  const wholly = {
    work: { mouse: { rate: 0, right: [0x20, 16, 0, 0] }, shown: { rate: 0, right: 16 }, index: 1, active: [false, true] },
    old: { mouse: { rate: 3, right: [0x20, 2, 0, 0] }, shown: { rate: 3, right: 2 }, index: 0, active: [true, false] },
  };

  it.each([
    ['its key write lands late', lateBy(0x09), [0x09, 0x0f]],
    ['its settings write lands late', lateBy(0x0f), [0x09, 0x0f]],
  ] as const)(
    'when %s: failed at the bound, then the mouse, the mark and the screen are wholly on the new profile, and it is told',
    async (_name, knobs, wire) => {
      const rig = await withWork();
      rig.sim.setKnobs(knobs);
      const late = landing();
      expect(await rig.controller.switchProfile(1, late.onLanded)).toBe('failed');
      expect(onWork(rig)).toMatchObject({ index: 0, active: [true, false], shown: wholly.old.shown });
      await late.wait();
      expect(onWork(rig)).toEqual(wholly.work);
      expect(rig.controller.getState().dpiSyncData).toBe(true);
      expect(rig.commands()).toEqual(wire);
      // Nothing stored changed but the mark.
      expect(JSON.parse(storedText()!).map((p: Profile) => p.active)).toEqual([false, true]);
    },
    LATE_TEST_MS,
  );

  it('when its settings write is refused: the keys it took are put back and everything stays on the old profile', async () => {
    const rig = await withWork();
    rig.sim.setKnobs(refused(0x0f));
    expect(await rig.controller.switchProfile(1)).toBe('failed');
    expect(rig.commands()).toEqual([0x09, 0x0f, 0x09]);
    expect(onWork(rig)).toEqual(wholly.old);
    expect(storedText()).toBe(rig.before.text);
  });

  it('a late key write that lands after a newer settings edit: the keys are put back, the edit stays, and nothing is told', async () => {
    const rig = await withWork();
    rig.sim.setKnobs(lateBy(0x09));
    const late = landing();
    expect(await rig.controller.switchProfile(1, late.onLanded)).toBe('failed');
    expect(await rig.controller.applyMouseConfig({ sleep_light: 40 })).toBe(true);
    await expect.poll(() => rig.commands(), { timeout: LATE_MS + 2000 }).toEqual([0x09, 0x0f, 0x09]);
    expect(onWork(rig)).toEqual(wholly.old);
    expect(rig.sim.mouse().state.settings.sleepMinutes).toBe(40);
    expect(late.told()).toBe(false);
  }, LATE_TEST_MS);
});

describe('restoring the factory settings', () => {
  /** A mouse whose sleep time and right button the user changed. */
  const changedMouse = (sim: J7Sim) => {
    sim.mouse().state.settings.sleepMinutes = 25;
    sim.mouse().state.bindings[1] = [0x10, 0, 4, 0];
  };
  const everywhere = (rig: Rig) => ({
    mouse: { sleep: rig.sim.mouse().state.settings.sleepMinutes, right: rig.sim.mouse().state.bindings[1] },
    shown: { sleep: rig.controller.getState().mouseConfigInfo?.sleep_light, right: keyRecords(rig.controller.getState().mouseKeys)[1] },
  });
  const restored = { mouse: { sleep: 10, right: [0x20, 2, 0, 0] }, shown: { sleep: 10, right: [0x20, 2, 0, 0] } };
  const unchanged = { mouse: { sleep: 25, right: [0x10, 0, 4, 0] }, shown: { sleep: 25, right: [0x10, 0, 4, 0] } };

  it('whose settings write lands late: failed at the bound, then the key reset goes out, all is restored, and it is told', async () => {
    const rig = await opened(changedMouse);
    const { controller } = rig;
    rig.sim.setKnobs(lateBy(0x0f));
    const late = landing();
    expect(await controller.restoreFactorySettings(controller.getState().connectedMouse, late.onLanded)).toBe(false);
    expect(everywhere(rig).shown).toEqual(unchanged.shown);
    await late.wait();
    expect(rig.commands()).toEqual([0x0f, 0x09]);
    expect(everywhere(rig)).toEqual(restored);
    expect(controller.profile.profiles[0].defaultConfig.sleep_light).toBe(10);
    expect(controller.profile.profiles[0].mouseKeys.map((k) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']);
  }, LATE_TEST_MS);

  it('whose key reset is refused: the settings it took are put back, and nothing changed', async () => {
    const rig = await opened(changedMouse);
    const { controller } = rig;
    const before = storedText();
    rig.sim.setKnobs(refused(0x09));
    expect(await controller.restoreFactorySettings(controller.getState().connectedMouse)).toBe(false);
    expect(rig.commands()).toEqual([0x0f, 0x09, 0x0f]);
    expect(everywhere(rig)).toEqual(unchanged);
    expect(storedText()).toBe(before);
  });
});

describe('a macro change', () => {
  let id = 0;
  const key = (action: 'keydown' | 'keyup', webCode: string): MacroAction => ({ id: `k${id++}`, type: 1, webCode, action });
  const macro = (name: string, type: Macro['type'], code: string): Macro => ({ name, type, actions: [key('keydown', code), key('keyup', code)] });
  const first = macro('first', 2, 'KeyA');
  const second = macro('second', 0, 'KeyB');
  const third = macro('third', 3, 'KeyC');
  const keyOfUsage: Record<number, string> = { 4: 'KeyA', 5: 'KeyB', 6: 'KeyC' };

  /** The mouse holds the image of `list`, and its right button plays the macro at `bound`. */
  async function holding(list: Macro[], bound: number) {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify(list));
    const rig = await opened((sim) => (sim.mouse().state.bindings[1] = [112, bound, 0, list[bound].type]));
    await rig.controller.saveMacros(list);
    rig.sim.log.clear();
    const before = {
      macros: localStorage.getItem('macro_KORVELINE J7'),
      profiles: storedText(),
      keys: rig.controller.getState().mouseKeys,
      bindings: structuredClone(rig.sim.mouse().state.bindings),
    };
    return { ...rig, before };
  }

  /** What the right button plays, and with which repeat type: on the mouse, and as the screen shows it. */
  const rightButton = (rig: Rig) => {
    const [, position, , type] = rig.sim.mouse().state.bindings[1];
    const events = decodeMacroImage(rig.sim.mouse().macros.image(0)!)[position]?.events ?? [];
    const shown = rig.controller.getState().mouseKeys[1];
    return {
      mouse: { plays: keyOfUsage[events[0]?.code], type },
      shown: { plays: rig.controller.macro.macroList[shown.code1]?.actions[0].webCode, type: shown.code3 },
    };
  };

  const changes = [
    {
      name: 'a save that changes the bound macro and its type',
      list: [first, second],
      bound: 0,
      run: (c: DeviceController, onLanded?: () => void) => c.saveMacros([{ ...third, name: 'first' }, second], onLanded),
      names: ['first', 'second'],
      plays: { plays: 'KeyC', type: 3 },
    },
    {
      name: 'a deletion that moves the bound macro up',
      list: [first, second, third],
      bound: 2,
      run: (c: DeviceController, onLanded?: () => void) => c.deleteMacro(1, onLanded),
      names: ['first', 'third'],
      plays: { plays: 'KeyC', type: 3 },
    },
  ];

  it.each(changes)('$name whose key write is refused: the old image is put back and the list, keys and profiles stay as before', async (change) => {
    const rig = await holding(change.list, change.bound);
    const before = rightButton(rig);
    rig.sim.setKnobs(refused(0x09));
    await expect(change.run(rig.controller)).rejects.toBeInstanceOf(Error);
    expect(rightButton(rig)).toEqual(before);
    expect(rig.sim.mouse().macros.image(0)).toEqual(Array.from(buildMacroImage(change.list)));
    expect(rig.sim.mouse().state.bindings).toEqual(rig.before.bindings);
    expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(change.list.map((m) => m.name));
    expect(localStorage.getItem('macro_KORVELINE J7')).toBe(rig.before.macros);
    expect(storedText()).toBe(rig.before.profiles);
    expect(rig.controller.getState().mouseKeys).toEqual(rig.before.keys);
    expect(rig.commands().filter((c) => c !== 0x0d)).toEqual([0x10, 0x09, 0x10]);
  });

  it.each(changes)(
    '$name whose key write lands late: failed at the bound, then shown and stored as the mouse holds it, and told',
    async (change) => {
      const rig = await holding(change.list, change.bound);
      rig.sim.setKnobs(lateBy(0x09));
      const late = landing();
      await expect(change.run(rig.controller, late.onLanded)).rejects.toBeInstanceOf(Error);
      expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(change.list.map((m) => m.name));
      await late.wait();
      expect(rightButton(rig)).toEqual({ mouse: change.plays, shown: change.plays });
      expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(change.names);
      expect(JSON.parse(localStorage.getItem('macro_KORVELINE J7')!)).toEqual(rig.controller.macro.macroList);
      expect(rig.controller.profile.profiles[0].mouseKeys[1]).toEqual(rig.controller.getState().mouseKeys[1]);
      expect(rig.commands().filter((c) => c !== 0x0d)).toEqual([0x10, 0x09]);
    },
    LATE_TEST_MS,
  );
});

describe('an edit made while a profile switch is on its way', () => {
  /** "Work" differs from the mouse in its polling rate, its sleep time and its right button. */
  function start() {
    const onboard = { ...structuredClone(defaultProfiles[0] as Profile), active: true };
    const work = { ...structuredClone(defaultProfiles[0] as Profile), name: 'Work', active: false };
    work.mouseKeys[1] = { ...work.mouseKeys[1], code1: 16 };
    work.defaultConfig = { ...work.defaultConfig, report_rate: 0, sleep_light: 30 };
    localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([onboard, work]));
  }

  /** The profile marked active, and what the mouse and the screen hold of the fields a switch to Work changes. */
  const everywhere = (rig: Rig) => {
    const { settings, bindings } = rig.sim.mouse().state;
    const shown = rig.controller.getState();
    return {
      active: rig.controller.profile.profiles.findIndex((p) => p.active),
      index: rig.controller.profileIndex,
      mouse: { rate: settings.reportRate, sleep: settings.sleepMinutes, lod: settings.lod, right: bindings[1][1] },
      shown: { rate: shown.mouseConfigInfo?.report_rate, sleep: shown.mouseConfigInfo?.sleep_light, lod: shown.mouseConfigInfo?.lod_value, right: shown.mouseKeys[1].code1 },
    };
  };

  it('whose key write lands late: the mouse ends wholly on the profile marked active, with the edit, not on a mix of both', async () => {
    start();
    const rig = await opened();
    rig.sim.setKnobs(lateBy(0x09));
    const late = landing();
    const switching = rig.controller.switchProfile(1, late.onLanded);
    const edit = rig.controller.applyMouseConfig({ lod_value: 2 });
    expect(await switching).toBe('failed');
    expect(await edit).toBe(true);
    await expect.poll(() => rig.commands(), { timeout: LATE_MS + 2000 }).toEqual([0x09, 0x0f, 0x09]);
    const onboard = { rate: 3, sleep: 10, lod: 2, right: 2 };
    expect(everywhere(rig)).toEqual({ active: 0, index: 0, mouse: onboard, shown: onboard });
    // The edit went where the mark is; Work keeps what the user put in it.
    expect(JSON.parse(storedText()!).map((p: Profile) => p.defaultConfig.lod_value)).toEqual([2, 1]);
    expect(late.told()).toBe(false);
  }, LATE_TEST_MS);

  it('that the mouse takes: the edit is made on the new profile', async () => {
    start();
    const rig = await opened();
    const switching = rig.controller.switchProfile(1);
    const edit = rig.controller.applyMouseConfig({ lod_value: 2 });
    expect(await switching).toBe('written');
    expect(await edit).toBe(true);
    const work = { rate: 0, sleep: 30, lod: 2, right: 16 };
    expect(everywhere(rig)).toEqual({ active: 1, index: 1, mouse: work, shown: work });
    expect(JSON.parse(storedText()!).map((p: Profile) => p.defaultConfig.lod_value)).toEqual([1, 2]);
  });
});
