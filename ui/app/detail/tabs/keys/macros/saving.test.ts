import { beforeEach, describe, expect, it } from 'vitest';
import { decodeMacroImage } from '@/sim';
import type { Macro } from '@/device/macros/macro';
import { macroStorageKey } from '@/device/macros/macro';
import { makeRig, useContextTestSetup } from '@/test/context/rig';
import { bindMacroByClick, deleteMacroAt, forgetHeldLists, listWithNewMacro, mouseHoldsCurrentList, saveMacroList } from './saving';

useContextTestSetup();
beforeEach(() => forgetHeldLists());

const macro = (name: string, type: Macro['type'] = 2): Macro => ({
  name,
  type,
  actions: [
    { id: `${name}1`, type: 1, webCode: 'KeyA', action: 'keydown' },
    { id: `${name}2`, type: 2, action: '', delay: 30 },
    { id: `${name}3`, type: 1, webCode: 'KeyA', action: 'keyup' },
  ],
});

const stored = (name: string) => JSON.parse(localStorage.getItem(macroStorageKey(name)) ?? 'null');
const keyWrites = (rig: ReturnType<typeof makeRig>) => rig.commands().filter((code) => code === 0x0d).length;

describe('saving', () => {
  it('writes the list and remembers that the mouse holds it', async () => {
    const rig = makeRig();
    await rig.open();
    expect(await saveMacroList(rig.controller, [macro('one')])).toBe('written');
    expect(decodeMacroImage(rig.sim.mouse().macros.image(0)!).length).toBeGreaterThan(0);
    expect(mouseHoldsCurrentList(rig.controller)).toBe(true);
  });

  it('a list the mouse took without its keys is kept, and the outcome says the keys missed it', async () => {
    const rig = makeRig();
    await rig.open();
    const mouse = rig.sim.mouse();
    const receive = mouse.receive.bind(mouse);
    mouse.receive = (reportId, bytes) => {
      if (bytes[0] === 0x09) mouse.knobs.failWrites = 1;
      receive(reportId, bytes);
    };
    expect(await saveMacroList(rig.controller, [macro('one')])).toBe('keysFailed');
    expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(['one']);
    expect(stored(rig.controller.getState().deviceName).map((m: Macro) => m.name)).toEqual(['one']);
    expect(mouseHoldsCurrentList(rig.controller)).toBe(true);
  });

  it('says a failed write failed and keeps the stored list as it was', async () => {
    const rig = makeRig();
    await rig.open();
    await saveMacroList(rig.controller, [macro('kept')]);
    const name = rig.controller.getState().deviceName;
    rig.sim.setKnobs({ dropWrites: 1 });
    expect(await saveMacroList(rig.controller, [macro('kept'), macro('lost')])).toBe('failed');
    expect(rig.controller.macro.macroList.map((m) => m.name)).toEqual(['kept']);
    expect(stored(name).map((m: Macro) => m.name)).toEqual(['kept']);
    expect(mouseHoldsCurrentList(rig.controller)).toBe(false);
  });

  it('refuses a list that cannot be imaged without storing it', async () => {
    const rig = makeRig();
    await rig.open();
    const slow: Macro = { ...macro('slow'), actions: [...macro('slow').actions, { id: 'd', type: 2, action: '', delay: 70000 }] };
    expect(await saveMacroList(rig.controller, [slow])).toBe('refused');
    expect(rig.controller.macro.macroList).toEqual([]);
  });

  it('keeps one new macro when an overlay saves twice', () => {
    const first = listWithNewMacro([macro('a')], macro('n'), false);
    expect(listWithNewMacro(first, { ...macro('n'), type: 3 }, true).map((m) => [m.name, m.type])).toEqual([
      ['a', 2],
      ['n', 3],
    ]);
  });
});

describe('binding by click', () => {
  it('writes only the key when the mouse holds the list', async () => {
    const rig = makeRig();
    await rig.open();
    await saveMacroList(rig.controller, [macro('one', 2), macro('two', 3)]);
    rig.sim.log.clear();
    const outcome = await bindMacroByClick(rig.controller, 3, 1);
    expect(outcome.status).toBe('written');
    expect(rig.commands()).not.toContain(0x0d);
    expect(rig.sim.mouse().state.bindings[3]).toEqual([112, 1, 0, 3]);
  });

  it.each([
    ['a list saved while no mouse was open', async (rig: ReturnType<typeof makeRig>) => {
      rig.controller.disconnectMouse();
      await saveMacroList(rig.controller, [macro('one'), macro('two', 0)]);
      await rig.open();
    }],
    ['a save that failed', async (rig: ReturnType<typeof makeRig>) => {
      await rig.open();
      await saveMacroList(rig.controller, [macro('one'), macro('two', 0)]);
      rig.sim.setKnobs({ dropWrites: 1 });
      await saveMacroList(rig.controller, [macro('one'), macro('two', 0), macro('three')]);
    }],
    ['a mouse not written since the UI loaded', async (rig: ReturnType<typeof makeRig>) => {
      await rig.open();
      await saveMacroList(rig.controller, [macro('one'), macro('two', 0)]);
      forgetHeldLists();
    }],
  ])('writes the image first after %s', async (_name, prepare) => {
    const rig = makeRig();
    await rig.open();
    await prepare(rig);
    rig.sim.log.clear();
    const outcome = await bindMacroByClick(rig.controller, 2, 1);
    expect(outcome.status).toBe('written');
    expect(keyWrites(rig)).toBeGreaterThan(0);
    const decoded = decodeMacroImage(rig.sim.mouse().macros.image(0)!);
    expect(decoded.length).toBe(2);
    expect(rig.sim.mouse().state.bindings[2]).toEqual([112, 1, 0, 0]);
    expect(mouseHoldsCurrentList(rig.controller)).toBe(true);
  });

  it('binds nothing when the image cannot be written', async () => {
    const rig = makeRig();
    await rig.open();
    rig.controller.disconnectMouse();
    await saveMacroList(rig.controller, [macro('one')]);
    await rig.open();
    const before = [...rig.sim.mouse().state.bindings[2]];
    rig.sim.setKnobs({ dropWrites: 1 });
    expect((await bindMacroByClick(rig.controller, 2, 0)).status).toBe('imageFailed');
    expect(rig.sim.mouse().state.bindings[2]).toEqual(before);
  });

  it('keeps the left button and an unselected panel unchanged', async () => {
    const rig = makeRig();
    await rig.open();
    await saveMacroList(rig.controller, [macro('one')]);
    expect(await bindMacroByClick(rig.controller, 0, 0)).toEqual({ status: 'refused', refusal: 'leftBtnNoChange' });
    expect(await bindMacroByClick(rig.controller, -1, 0)).toEqual({ status: 'unchanged' });
  });
});

describe('deleting', () => {
  it('writes the remaining list and keeps later bindings on their macro', async () => {
    const rig = makeRig();
    await rig.open();
    await saveMacroList(rig.controller, [macro('a'), macro('b'), macro('c', 3)]);
    await bindMacroByClick(rig.controller, 2, 2);
    expect(await deleteMacroAt(rig.controller, 1)).toBe('written');
    expect(rig.sim.mouse().state.bindings[2]).toEqual([112, 1, 0, 3]);
    expect(decodeMacroImage(rig.sim.mouse().macros.image(0)!).length).toBe(2);
    expect(mouseHoldsCurrentList(rig.controller)).toBe(true);
  });
});
