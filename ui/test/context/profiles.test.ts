import { describe, expect, it } from 'vitest';
import { PROFILES_STORAGE_KEY, defaultProfiles, type Profile } from '../../device/profiles';
import { makeRig, useContextTestSetup, type Rig } from './rig';

useContextTestSetup();

/** A profile told apart by its polling rate and its right button (code1 of key 1). */
function profile(name: string, { active = false, reportRate = 3, rightButton = 2 } = {}): Profile {
  const p = { ...structuredClone(defaultProfiles[0] as Profile), name, active };
  p.mouseKeys[1] = { ...p.mouseKeys[1], code1: rightButton };
  p.defaultConfig = { ...p.defaultConfig, report_rate: reportRate };
  return p;
}

const storedText = () => localStorage.getItem(PROFILES_STORAGE_KEY);
const stored = (): Profile[] => JSON.parse(storedText() ?? 'null');

async function openWith(list: Profile[]): Promise<Rig> {
  localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify(list));
  const rig = makeRig();
  expect(await rig.open()).toBe(true);
  return rig;
}

describe('after a reload', () => {
  it('edits go into the profile the list marks active, not into row 0', async () => {
    const rig = await openWith([profile('onboardConfig'), profile('Work', { active: true, reportRate: 1 }), profile('Game')]);
    expect(rig.controller.profileIndex).toBe(1);
    expect(await rig.controller.applyMouseConfig({ sleep_light: 30 })).toBe(true);
    const keys = rig.controller.getState().mouseKeys.map((k, i) => (i === 2 ? { ...k, type: 16, code1: 0, code2: 4 } : k));
    expect(await rig.controller.applyMouseKeys(keys)).toBe(true);
    const list = stored();
    expect(list.map((p) => p.defaultConfig.sleep_light)).toEqual([10, 30, 10]);
    expect(list.map((p) => p.mouseKeys[2].code2)).toEqual([0, 4, 0]);
    expect(list[0]).toEqual(profile('onboardConfig'));
  });
});

describe('a profile switch', () => {
  const start = () => [profile('onboardConfig', { active: true }), profile('Work', { reportRate: 0, rightButton: 16 })];

  it('the mouse takes it: the mark and the index move, the mouse holds the profile', async () => {
    const rig = await openWith(start());
    expect(await rig.controller.switchProfile(1)).toBe('written');
    expect(rig.commands()).toEqual([0x09, 0x0f]);
    expect(rig.controller.profileIndex).toBe(1);
    expect(stored().map((p) => p.active)).toEqual([false, true]);
    expect(rig.sim.mouse().state.settings.reportRate).toBe(0);
    expect(rig.sim.mouse().state.bindings[1]).toEqual([0x20, 16, 0, 0]);
  });

  /** Makes the mouse refuse the settings frame, after it took the keys. */
  const refuseSettings = (rig: Rig) => {
    const mouse = rig.sim.mouse();
    const receive = mouse.receive.bind(mouse);
    mouse.receive = (reportId, bytes) => {
      if (bytes[0] === 0x0f) mouse.knobs.failWrites = 1;
      receive(reportId, bytes);
    };
  };

  it.each([
    ['the key write is refused', (rig: Rig) => rig.sim.setKnobs({ failWrites: 1 }, 'cable'), [0x09]],
    ['the settings write is refused', refuseSettings, [0x09, 0x0f, 0x09]],
  ] as const)('%s: the mark, the index and the screens stay with the profile the mouse holds', async (_name, knob, wire) => {
    const rig = await openWith(start());
    const before = { text: storedText(), state: rig.controller.getState(), bindings: structuredClone(rig.sim.mouse().state.bindings) };
    knob(rig);
    expect(await rig.controller.switchProfile(1)).toBe('failed');
    expect(rig.commands()).toEqual(wire);
    expect(rig.controller.profileIndex).toBe(0);
    expect(storedText()).toBe(before.text);
    const state = rig.controller.getState();
    expect(state.mouseKeys).toEqual(before.state.mouseKeys);
    expect(state.mouseConfigInfo).toEqual(before.state.mouseConfigInfo);
    expect(state.dpiSyncData).toBe(true);
    // The mouse still holds the first profile: its old keys (put back when it took the new ones) and settings.
    expect(rig.sim.mouse().state.bindings).toEqual(before.bindings);
    expect(rig.sim.mouse().state.settings.reportRate).toBe(3);
  });

  it('a silent mouse acts on the frames: the switch stands', async () => {
    const rig = await openWith(start());
    rig.sim.setKnobs({ silent: true }, 'cable');
    expect(await rig.controller.switchProfile(1)).toBe('written');
    expect(stored().map((p) => p.active)).toEqual([false, true]);
    expect(rig.sim.mouse().state.settings.reportRate).toBe(0);
  });
});
