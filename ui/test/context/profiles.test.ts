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
    expect(await rig.controller.applyMouseKeys((keys) => keys.map((k, i) => (i === 2 ? { ...k, type: 16, code1: 0, code2: 4 } : k)))).toBe(true);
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

describe('a stored profile keeps what the user put in it', () => {
  /** "FPS Pro", the active profile, has the wheel reversed and key 2 on "A"; the mouse was reset elsewhere. */
  function fpsPro(): Profile {
    const p = profile('FPS Pro', { active: true });
    p.defaultConfig = { ...p.defaultConfig, dpi_index: 4, scroll_flag: 1, sensor_flag: 0 };
    p.mouseKeys[2] = { ...p.mouseKeys[2], keyName: 'A', type: 16, code1: 0, code2: 4 };
    return p;
  }
  const start = () => [profile('onboardConfig'), fpsPro()];

  it('an edit after a restart changes only its field; switching away and back gives the mouse the rest again', async () => {
    const rig = await openWith(start());
    expect(rig.controller.getState().mouseConfigInfo?.scroll_flag).toBe(0);
    // Line correction on, and key 3 to "B".
    expect(await rig.controller.applyMouseConfig({ sensor_flag: 1 })).toBe(true);
    expect(await rig.controller.applyMouseKeys((keys) => keys.map((k) => (k.index === 3 ? { ...k, keyName: 'B', type: 16, code1: 0, code2: 5 } : k)))).toBe(true);
    const fps = stored()[1];
    expect(fps.defaultConfig).toEqual({ ...fpsPro().defaultConfig, sensor_flag: 1 });
    expect(fps.mouseKeys.map((k) => [k.type, k.code2])).toEqual(fpsPro().mouseKeys.map((k, i) => (i === 3 ? [16, 5] : [k.type, k.code2])));

    expect(await rig.controller.switchProfile(0)).toBe('written');
    rig.sim.log.clear();
    expect(await rig.controller.switchProfile(1)).toBe('written');
    const [keys, settings] = rig.sim.log.sent().map((e) => e.data);
    expect([keys[0], settings[0]]).toEqual([0x09, 0x0f]);
    // The wheel reversed (offset 47), line correction on (offset 49), key 2 on "A" and key 3 on "B".
    expect([settings[47], settings[49]]).toEqual([1, 1]);
    expect([keys.slice(15, 19), keys.slice(19, 23)]).toEqual([[0x10, 0, 4, 0], [0x10, 0, 5, 0]]);
    expect(rig.sim.mouse().state.settings.scroll).toBe(1);
  });

  it('the DPI button on the mouse changes only the level of the profile', async () => {
    const rig = await openWith(start());
    rig.sim.mouse().pressDpiButton();
    await expect.poll(() => stored()[1].defaultConfig.dpi_index).toBe(2);
    expect(stored()[1].defaultConfig).toEqual({ ...fpsPro().defaultConfig, dpi_index: 2 });
    expect(stored()[1].mouseKeys).toEqual(fpsPro().mouseKeys);
  });

  it.each([
    ['a user profile keeps its keys and settings', 1],
    ['the built-in profile follows the mouse', 0],
  ])('a mouse opened again while the page stays open: %s', async (_name, index) => {
    const list = start();
    list.forEach((p, i) => (p.active = i === index));
    const rig = await openWith(list);
    rig.controller.disconnectMouse();
    rig.sim.mouse().state.bindings[1] = [0x10, 0, 6, 0];
    rig.sim.mouse().state.settings.sleepMinutes = 30;
    expect(await rig.controller.connectMouse()).toBe(true);
    const [builtIn, fps] = stored();
    expect(fps).toEqual({ ...fpsPro(), active: index === 1 });
    if (index === 0) {
      expect(builtIn.defaultConfig).toMatchObject({ sleep_light: 30, scroll_flag: 0 });
      expect(builtIn.mouseKeys[1]).toMatchObject({ type: 16, code2: 6 });
    } else {
      expect(builtIn).toEqual(profile('onboardConfig'));
    }
  });
});
