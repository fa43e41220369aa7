import { describe, expect, it, vi } from 'vitest';
import type { MouseKey } from '../../device/commands/types';
import { buildMacroImage, MacroImageError, MacroWriteError, writeMacroImage, type Macro, type MacroAction } from '../../device/macros';
import { decodeMacroImage, MacroStatus } from '../../sim';
import { MacroKeysNotTakenError } from '../../device/context';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();

let id = 0;
const key = (action: 'keydown' | 'keyup', webCode: string): MacroAction => ({ id: `k${id++}`, type: 1, webCode, action });
const mouse = (action: 'mousedown' | 'mouseup', webCode: string | number): MacroAction => ({ id: `m${id++}`, type: 3, webCode, action });
const pause = (delay: number): MacroAction => ({ id: `d${id++}`, type: 2, action: 'time', delay });

const copyPaste: Macro = {
  name: 'copy paste',
  type: 2,
  actions: [key('keydown', 'ControlLeft'), key('keydown', 'KeyC'), pause(40), key('keyup', 'KeyC'), key('keyup', 'ControlLeft')],
};
const clicks: Macro = { name: 'clicks', type: 3, actions: [mouse('mousedown', '0'), pause(15), mouse('mouseup', '0'), pause(250)] };
const pauseOnly: Macro = { name: 'nothing', type: 0, actions: [pause(100)] };

const macroKey = (keyValue: number, code1: number, code3 = 0, keyName = 'bound'): MouseKey => ({
  index: keyValue,
  keyValue,
  keyName,
  lang: '',
  type: 112,
  code1,
  code2: 0,
  code3,
});

describe('saving macros to the simulated mouse', () => {
  it('the mouse holds exactly the image of the saved list, and the keys follow the commit', async () => {
    const rig = makeRig();
    await rig.open();
    const { controller } = rig;
    controller.setMouseKeys((keys) => keys.map((k, i) => (i === 1 ? macroKey(1, 1, 0, 'clicks') : k)));
    controller.profile.updateMouseKeys(0, controller.getState().mouseKeys);

    await controller.saveMacros([copyPaste, pauseOnly, clicks]);

    const memory = rig.sim.mouse().macros;
    expect(memory.rejected).toEqual([]);
    expect(memory.image(0)).toEqual(Array.from(buildMacroImage([copyPaste, pauseOnly, clicks])));
    expect(decodeMacroImage(memory.image(0)!)).toEqual([
      {
        index: 0,
        offset: 68,
        events: [
          { delay: 2, kind: 1, press: true, last: false, code: 0x01 },
          { delay: 40, kind: 2, press: true, last: false, code: 6 },
          { delay: 2, kind: 2, press: false, last: false, code: 6 },
          { delay: 2, kind: 1, press: false, last: true, code: 0x01 },
        ],
      },
      { index: 1, offset: 64, events: [] },
      {
        index: 2,
        offset: 84,
        events: [
          { delay: 15, kind: 3, press: true, last: false, code: 0x01 },
          { delay: 250, kind: 3, press: false, last: true, code: 0x01 },
        ],
      },
    ]);
    // 92 bytes: two packets, the commit, then the keys with the macro's type in code3.
    expect(rig.commands()).toEqual([0x0d, 0x0d, 0x10, 0x09]);
    expect(rig.sim.mouse().state.bindings[1]).toEqual([112, 1, 0, 0]);
    // code1 1 is the pause-only macro (type 0); give it another type and save again.
    await controller.saveMacros([copyPaste, { ...pauseOnly, type: 4 }, clicks]);
    expect(rig.sim.mouse().state.bindings[1]).toEqual([112, 1, 0, 4]);
    expect(controller.getState().mouseKeys[1]).toMatchObject({ code3: 4, keyName: 'clicks' });
    expect(controller.profile.profiles[0].mouseKeys[1].code3).toBe(4);
    expect(JSON.parse(localStorage.getItem('macro_KORVELINE J7')!)[1].type).toBe(4);
  });

  it('the profile at profileIndex takes the key list shown, not only its own keys refreshed', async () => {
    // The first opening reads the mouse's keys but leaves the stored profile as it was.
    const rig = makeRig();
    rig.sim.mouse().state.bindings[2] = [0x10, 0x00, 0x06, 0x00];
    rig.sim.mouse().state.bindings[1] = [112, 0, 0, 0];
    await rig.open();
    const { controller } = rig;
    expect(controller.profile.profiles[0].mouseKeys[2].type).toBe(32);

    await controller.saveMacros([{ ...clicks, type: 3 }]);

    const shown = controller.getState().mouseKeys;
    expect(shown[1]).toMatchObject({ type: 112, code1: 0, code3: 3 });
    expect(controller.profile.profiles[0].mouseKeys).toEqual(shown);
    expect(JSON.parse(localStorage.getItem('mouse_profiles')!)[0].mouseKeys).toEqual(shown);
  });

  it('two quick saves do not interleave their packets', async () => {
    const rig = makeRig();
    await rig.open();
    const device = rig.controller.getState().connectedMouse!;
    const long: Macro = { name: 'long', type: 0, actions: Array.from({ length: 60 }, () => key('keydown', 'KeyA')) };
    await Promise.all([device.setMacro([long]), device.setMacro([copyPaste]), device.setMacro([])]);
    const memory = rig.sim.mouse().macros;
    expect(memory.rejected).toEqual([]);
    expect(memory.commits).toBe(3);
    // 308 bytes = 6 packets, 84 bytes = 2, 68 bytes = 2; each image then its commit.
    expect(rig.commands()).toEqual([...Array(6).fill(0x0d), 0x10, 0x0d, 0x0d, 0x10, 0x0d, 0x0d, 0x10]);
    expect(memory.image(0)).toEqual(Array.from(buildMacroImage([])));
  });

  it('refuses a list that does not fit before sending anything', async () => {
    const rig = makeRig();
    await rig.open();
    const slow: Macro = { name: 'slow', type: 0, actions: [key('keydown', 'KeyA'), pause(70000)] };
    await expect(rig.controller.saveMacros([slow])).rejects.toBeInstanceOf(MacroImageError);
    expect(rig.commands()).toEqual([]);
  });

  it('paces every packet on the answer or 500 ms, and reports a silent mouse as a failure', async () => {
    const rig = makeRig();
    await rig.open();
    const device = rig.controller.getState().connectedMouse!;
    rig.sim.setKnobs({ silent: true });
    vi.useFakeTimers();
    const outcome = writeMacroImage(device.api, [copyPaste]).catch((error: unknown) => error);
    const sent = () => rig.commands().length;
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toBe(1);
    await vi.advanceTimersByTimeAsync(499);
    expect(sent()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent()).toBe(2);
    await vi.advanceTimersByTimeAsync(500);
    expect(rig.commands()).toEqual([0x0d, 0x0d, 0x10]);
    await vi.advanceTimersByTimeAsync(500);
    const error = await outcome;
    expect(error).toBeInstanceOf(MacroWriteError);
    expect(error).toMatchObject({ unansweredPackets: [0, 1], commitAnswered: false });
    // The mouse acted on the packets; only its answers were missing.
    expect(rig.sim.mouse().macros.commits).toBe(1);
  });

  it('a save whose answers are lost reports the failure, sends no keys after it and keeps the list as before', async () => {
    const rig = makeRig();
    await rig.open();
    const keys = rig.controller.getState().mouseKeys;
    rig.sim.setKnobs({ dropWrites: 1 });
    await expect(rig.controller.saveMacros([copyPaste])).rejects.toBeInstanceOf(MacroWriteError);
    expect(rig.commands()).toEqual([0x0d, 0x0d, 0x10]);
    expect(rig.sim.mouse().macros.rejected.map((p) => p.status)).toEqual([MacroStatus.NOT_CONSECUTIVE]);
    expect(rig.controller.macro.macroList).toEqual([]);
    expect(rig.controller.getState().mouseKeys).toBe(keys);
  });
});

describe('deleting a macro', () => {
  it('rebinds the keys in the context and every profile, then writes the remaining image and the keys', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([copyPaste, pauseOnly, clicks]));
    const rig = makeRig();
    rig.sim.mouse().state.bindings[1] = [112, 2, 0, 3];
    rig.sim.mouse().state.bindings[2] = [112, 1, 0, 0];
    rig.sim.mouse().state.bindings[3] = [112, 0, 0, 2];
    await rig.open();
    const { controller } = rig;
    expect(controller.getState().mouseKeys.slice(1, 4).map((k) => k.keyName)).toEqual(['clicks', 'nothing', 'copy paste']);

    // Another stored profile has the deleted macro on its DPI key and the last one on key 4.
    controller.profile.createProfile('other', 0);
    controller.profile.updateMouseKeys(1, [
      ...controller.profile.profiles[1].mouseKeys.slice(0, 4),
      macroKey(4, 2, 3, 'clicks'),
      macroKey(5, 1, 0, 'nothing'),
    ]);

    await controller.deleteMacro(1);

    expect(controller.macro.macroList.map((m) => m.name)).toEqual(['copy paste', 'clicks']);
    const keys = controller.getState().mouseKeys;
    expect(keys[1]).toMatchObject({ type: 112, code1: 1, code3: 3, keyName: 'clicks' });
    expect(keys[2]).toMatchObject({ type: 32, code1: 4, code2: 0, code3: 0, keyName: 't(middleButton)' });
    expect(keys[3]).toMatchObject({ type: 112, code1: 0, keyName: 'copy paste' });
    const other = controller.profile.profiles[1].mouseKeys;
    expect(other[4]).toMatchObject({ type: 112, code1: 1, keyName: 'clicks' });
    expect(other[5]).toMatchObject({ type: 33, code1: 85, keyName: 't(110_dpi)' });

    expect(rig.commands()).toEqual([0x0d, 0x0d, 0x10, 0x09]);
    expect(rig.sim.mouse().macros.image(0)).toEqual(Array.from(buildMacroImage([copyPaste, clicks])));
    expect(rig.sim.mouse().state.bindings.slice(1, 4)).toEqual([
      [112, 1, 0, 3],
      [32, 4, 0, 0],
      [112, 0, 0, 2],
    ]);
  });

  it('a user profile at profileIndex takes only what a deletion changes in its own keys', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([copyPaste, clicks]));
    const rig = makeRig();
    rig.sim.mouse().state.bindings[1] = [112, 1, 0, 3];
    rig.sim.mouse().state.bindings[3] = [0x10, 0x00, 0x06, 0x00];
    await rig.open();
    const { controller } = rig;
    controller.profile.createProfile('second', 0);
    controller.profile.activeProfile(1);
    controller.setProfileIndex(1);

    await controller.deleteMacro(0);

    const shown = controller.getState().mouseKeys;
    expect(shown[1]).toMatchObject({ type: 112, code1: 0, keyName: 'clicks' });
    expect(shown[3]).toMatchObject({ type: 16, code2: 6 });
    // Its own keys bind no macro: the mouse's bindings shown do not replace them.
    expect(controller.profile.profiles[1].mouseKeys).toEqual(controller.profile.profiles[0].mouseKeys);
    expect(controller.profile.profiles[1].mouseKeys[3]).toMatchObject({ type: 32, code1: 8 });
  });

  it('deleting the last macro is stored, so it stays deleted at the next opening', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([clicks]));
    const rig = makeRig();
    await rig.open();
    await rig.controller.deleteMacro(0);
    expect(localStorage.getItem('macro_KORVELINE J7')).toBe('[]');
    const again = makeRig();
    await again.open();
    expect(again.controller.macro.macroList).toEqual([]);
  });

  it('without a device changes the lists and sends nothing', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([clicks, copyPaste]));
    const rig = makeRig();
    await rig.open();
    const device = rig.controller.getState().connectedMouse!;
    rig.controller.disconnectMouse();
    await rig.controller.deleteMacro(0);
    await device.getVersionInfo();
    expect(rig.commands()).toEqual([0x04]);
    expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(['copy paste']);
  });

  it.each([
    ['refuses the image', { failWrites: 1 }],
    ['stays silent', { silent: true }],
  ])('when the mouse %s, the list, the keys and every profile stay as the mouse has them', async (_name, knobs) => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([copyPaste, pauseOnly, clicks]));
    const rig = makeRig();
    rig.sim.mouse().state.bindings[1] = [112, 2, 0, 3];
    rig.sim.mouse().state.bindings[2] = [112, 1, 0, 0];
    await rig.open();
    const { controller } = rig;
    controller.profile.createProfile('other', 0);
    controller.profile.updateMouseKeys(1, [...controller.profile.profiles[1].mouseKeys.slice(0, 4), macroKey(4, 2, 3, 'clicks')]);
    const before = {
      macros: localStorage.getItem('macro_KORVELINE J7'),
      profiles: localStorage.getItem('mouse_profiles'),
      keys: controller.getState().mouseKeys,
      bindings: structuredClone(rig.sim.mouse().state.bindings),
    };
    rig.sim.setKnobs(knobs, 'cable');

    await expect(controller.deleteMacro(1)).rejects.toBeInstanceOf(Error);

    expect(controller.macro.macroList.map((m) => m.name)).toEqual(['copy paste', 'nothing', 'clicks']);
    expect(localStorage.getItem('macro_KORVELINE J7')).toBe(before.macros);
    expect(localStorage.getItem('mouse_profiles')).toBe(before.profiles);
    expect(controller.getState().mouseKeys).toEqual(before.keys);
    // The shifted keys were not sent after the image the mouse did not take.
    expect(rig.commands()).not.toContain(0x09);
    expect(rig.sim.mouse().state.bindings).toEqual(before.bindings);
  });
});

describe('a deletion whose image the mouse took but not its keys', () => {
  it('keeps the list as the mouse has it and says the keys did not reach it', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([copyPaste, clicks]));
    const rig = makeRig();
    await rig.open();
    const mouse = rig.sim.mouse();
    const receive = mouse.receive.bind(mouse);
    mouse.receive = (reportId, bytes) => {
      if (bytes[0] === 0x09) mouse.knobs.failWrites = 1;
      receive(reportId, bytes);
    };
    await expect(rig.controller.deleteMacro(0)).rejects.toBeInstanceOf(MacroKeysNotTakenError);
    expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(['clicks']);
    expect(mouse.macros.image(0)).toEqual(Array.from(buildMacroImage([clicks])));
  });
});

describe('stored macros that no list could be saved with', () => {
  const longWait: Macro = { name: 'long wait', type: 0, actions: [key('keydown', 'KeyA'), pause(70000), key('keyup', 'KeyA')] };
  const folded: Macro = { name: 'folded', type: 0, actions: [key('keydown', 'KeyB'), pause(40000), pause(40000), key('keyup', 'KeyB')] };
  const unnamed: Macro = { ...clicks, name: '' };
  const longName: Macro = { ...clicks, name: 'a name of twenty-five chars' };

  it('do not block saving the others: each is written as the mouse can play it', async () => {
    localStorage.setItem('macro_KORVELINE J7', JSON.stringify([longWait, unnamed, folded, longName]));
    const rig = makeRig();
    await rig.open();
    const { controller } = rig;
    expect(controller.macro.macroList.map((m) => m.name)).toEqual(['long wait', '未命名', 'folded', 'a name of twenty-fiv']);

    await controller.saveMacros([...controller.macro.macroList, copyPaste]);

    const memory = rig.sim.mouse().macros;
    expect(memory.rejected).toEqual([]);
    const decoded = decodeMacroImage(memory.image(0)!);
    expect(decoded).toHaveLength(5);
    expect(decoded[0].events.map((e) => e.delay)).toEqual([65535, 2]);
    expect(decoded[2].events.map((e) => e.delay)).toEqual([65535, 2]);
    expect(JSON.parse(localStorage.getItem('macro_KORVELINE J7')!).map((m: Macro) => m.name)).toEqual([
      'long wait',
      '未命名',
      'folded',
      'a name of twenty-fiv',
      'copy paste',
    ]);
  });
});
