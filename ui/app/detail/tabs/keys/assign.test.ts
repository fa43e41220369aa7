import { describe, expect, it } from 'vitest';
import type { MouseKey } from '@/device/commands/types';
import { PROFILES_STORAGE_KEY } from '@/device/profiles';
import { makeRig, t, useContextTestSetup } from '@/test/context/rig';
import {
  assignBinding,
  bindMacroToSelectedButton,
  bindingOfEntry,
  bindingOfPayload,
  dragPayloadOf,
  isDefaultKey,
  keysAtDefaults,
  keysWithBinding,
  labelOf,
  assignRefusal,
  selectRefusal,
  type KeyView,
  type NewBinding,
} from './assign';

useContextTestSetup();

const key = (index: number, type: number, code1: number, code2 = 0, code3 = 0): MouseKey => ({
  index,
  keyValue: index,
  keyName: `k${index}`,
  lang: '',
  type,
  code1,
  code2,
  code3,
});

describe('default table', () => {
  it.each<[KeyView, number, [number, number, number], boolean]>([
    ['SixButtonView', 0, [32, 1, 0], true],
    ['SixButtonView', 0, [32, 1, 7], true], // code2 is not compared where the table has none
    ['SixButtonView', 0, [32, 2, 0], false],
    ['SixButtonView', 3, [32, 8, 0], true],
    ['SixButtonView', 4, [32, 16, 0], true],
    ['SixButtonView', 5, [33, 85, 0], true],
    ['SixButtonView', 5, [240, 1, 1], false],
    ['SixButtonView', 6, [33, 56, 1], false], // positions the table lacks are never default
    ['TenButtonView', 5, [240, 1, 1], true],
    ['TenButtonView', 5, [240, 1, 2], false],
    ['TenButtonView', 6, [33, 56, 1], true],
    ['TenButtonView', 7, [33, 56, 255], true],
    ['TenButtonView', 7, [33, 56, 1], false],
    ['TenButtonView', 8, [240, 1, 2], true],
    ['TenButtonView', 9, [33, 97, 3], true],
    ['TenButtonView', 10, [32, 1, 0], false],
  ])('%s position %i with %j: %s', (view, position, [type, code1, code2], expected) => {
    expect(isDefaultKey(view, position, { type, code1, code2 })).toBe(expected);
  });

  const sixDefaults = [key(0, 32, 1), key(1, 32, 2), key(2, 32, 4), key(3, 32, 8), key(4, 32, 16), key(5, 33, 85)];

  it('judges a list by each entry at its own index', () => {
    expect(keysAtDefaults('SixButtonView', sixDefaults)).toBe(true);
    expect(keysAtDefaults('SixButtonView', sixDefaults.map((k, i) => (i === 2 ? { ...k, code1: 8 } : k)))).toBe(false);
    // A longer list (a ten-button profile shown with six buttons) is never at its defaults.
    expect(keysAtDefaults('SixButtonView', [...sixDefaults, key(6, 33, 56, 1)])).toBe(false);
    // Order in the list does not matter, the index does.
    expect(keysAtDefaults('SixButtonView', [...sixDefaults].reverse())).toBe(true);
  });
});

describe('locks', () => {
  it('refuses assignments to the left button and to every button the key write cannot carry', () => {
    expect([0, 1, 4, 5, 6, 9].map(assignRefusal)).toEqual(['leftBtnNoChange', undefined, undefined, 'DPIBtnNoChange', 'DPIBtnNoChange', 'DPIBtnNoChange']);
  });

  it('keeps button 5 unselectable in the six-button view only', () => {
    expect(selectRefusal('SixButtonView', 5)).toBe('DPIBtnNoChange');
    expect(selectRefusal('SixButtonView', 0)).toBeUndefined();
    expect(selectRefusal('TenButtonView', 5)).toBeUndefined();
  });
});

describe('bindings', () => {
  const entry = { name: 'copy', desc: '', type: 16, code1: 1, code2: 6, code3: 0 };

  it('stores a system key translated and the other lists by name', () => {
    expect(bindingOfEntry('system', entry, t)).toEqual({ keyName: 't(copy)', type: 16, code1: 1, code2: 6, code3: 0 });
    expect(bindingOfEntry('keyboard', entry, t).keyName).toBe('copy');
    expect(bindingOfEntry('order', entry, t).keyName).toBe('copy');
  });

  it('labels a macro by its own name and everything else through the table', () => {
    expect(labelOf({ type: 112, keyName: 'copy' }, t)).toBe('copy');
    expect(labelOf({ type: 16, keyName: 'copy' }, t)).toBe('t(copy)');
  });

  it('replaces the entry of the index with a copy of the entry at that position', () => {
    const keys = [key(0, 32, 1), key(1, 32, 2), key(2, 32, 4)];
    const next = keysWithBinding(keys, 1, { keyName: 'x', type: 16, code1: 0, code2: 4, code3: 0 });
    expect(next[1]).toEqual({ index: 1, keyValue: 1, lang: '', keyName: 'x', type: 16, code1: 0, code2: 4, code3: 0 });
    expect(next[0]).toBe(keys[0]);
    expect(next[2]).toBe(keys[2]);
    expect(keys[1].keyName).toBe('k1');
  });

  const payload = (fields: Record<string, unknown>) => JSON.stringify({ type: 16, keyName: 'A', code1: 0, code2: 4, code3: 0, ...fields });

  it.each<[string, string | undefined, NewBinding | undefined]>([
    ['a key', payload({}), { type: 16, keyName: 'A', code1: 0, code2: 4, code3: 0 }],
    ['a macro in the list', payload({ type: 112, keyName: 'm', code1: 1, code2: 0, code3: 2 }), { type: 112, keyName: 'm', code1: 1, code2: 0, code3: 2 }],
    ['no payload', undefined, undefined],
    ['an empty payload', '', undefined],
    ['text that is not JSON', '{type: 16', undefined],
    ['a byte above 255', payload({ code2: 256 }), undefined],
    ['a negative byte', payload({ code1: -1 }), undefined],
    ['a fraction', payload({ code2: 4.5 }), undefined],
    ['a number as text', payload({ code2: '4' }), undefined],
    ['an unknown type', payload({ type: 99 }), undefined],
    ['a macro past the list', payload({ type: 112, code1: 2, code2: 0 }), undefined],
    ['a label that is no text', payload({ keyName: { toString: 1 } }), undefined],
    ['a list', '[16, 0, 4, 0]', undefined],
  ])('a drop of %s', (_what, text, expected) => {
    expect(bindingOfPayload(text, 2)).toEqual(expected);
  });

  it('reads back the payload it gives to a drag', () => {
    const binding = { keyName: '复制', type: 16, code1: 1, code2: 6, code3: 0 };
    expect(bindingOfPayload(dragPayloadOf(binding), 0)).toEqual(binding);
  });
});

describe('writing an assignment', () => {
  const storedKeys = (index = 0): MouseKey[] => JSON.parse(localStorage.getItem(PROFILES_STORAGE_KEY) ?? '[]')[index]?.mouseKeys;
  const copyKey: NewBinding = { keyName: 'Ctrl + C', type: 16, code1: 1, code2: 6, code3: 0 };

  it('shows the list, stores it in the profile and writes the key frame', async () => {
    const { sim, controller, open, commands } = makeRig();
    await open();
    const outcome = await assignBinding(controller, 2, copyKey);
    expect(outcome.status).toBe('written');
    expect(commands()).toEqual([0x09]);
    expect(sim.mouse().state.bindings[2]).toEqual([16, 1, 6, 0]);
    expect(sim.mouse().state.bindings[1]).toEqual([32, 2, 0, 0]);
    expect(controller.getState().mouseKeys[2]).toMatchObject({ index: 2, ...copyKey });
    expect(storedKeys()[2]).toMatchObject(copyKey);
  });

  it('refuses button 0 without a write', async () => {
    const { controller, open, commands } = makeRig();
    await open();
    const before = controller.getState().mouseKeys;
    expect(await assignBinding(controller, 0, copyKey)).toEqual({ status: 'refused', refusal: 'leftBtnNoChange' });
    expect(commands()).toEqual([]);
    expect(controller.getState().mouseKeys).toBe(before);
  });

  it('refuses the DPI button, which the key write cannot carry: nothing shown, stored or sent', async () => {
    const position = 5;
    const { sim, controller, open } = makeRig();
    await open();
    const keys = controller.getState().mouseKeys;
    const stored = JSON.stringify(storedKeys());
    expect(await assignBinding(controller, position, copyKey)).toEqual({ status: 'refused', refusal: 'DPIBtnNoChange' });
    expect(controller.getState().mouseKeys).toBe(keys);
    expect(JSON.stringify(storedKeys())).toBe(stored);
    expect(sim.log.sent(0x09)).toHaveLength(0);
  });

  it('puts the earlier list back when the mouse refuses the write', async () => {
    const { sim, controller, open } = makeRig();
    await open();
    const before = controller.getState().mouseKeys;
    sim.setKnobs({ failWrites: 1 });
    expect((await assignBinding(controller, 2, copyKey)).status).toBe('failed');
    expect(controller.getState().mouseKeys).toEqual(before);
    expect(storedKeys()[2]).toMatchObject({ type: 32, code1: 4 });
    expect(sim.mouse().state.bindings[2]).toEqual([32, 4, 0, 0]);
  });

  it('binds a macro to the selected button under the same lock', async () => {
    const { sim, controller, open } = makeRig();
    await open();
    const macro = { name: 'combo', type: 3 as const };
    expect(await bindMacroToSelectedButton(controller, -1, 0, macro)).toEqual({ status: 'unchanged' });
    expect(await bindMacroToSelectedButton(controller, 0, 0, macro)).toMatchObject({ status: 'refused' });
    expect((await bindMacroToSelectedButton(controller, 3, 0, macro)).status).toBe('written');
    expect(controller.getState().mouseKeys[3]).toMatchObject({ keyName: 'combo', type: 112, code1: 0, code2: 0, code3: 3 });
    expect(sim.mouse().state.bindings[3]).toEqual([112, 0, 0, 3]);
  });
});
