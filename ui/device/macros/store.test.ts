import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Macro } from './macro';
import { createMacroStore } from './store';

const macro = (name: string, type: Macro['type'] = 0): Macro => ({ name, type, actions: [] });
const storedList = (product: string) => JSON.parse(localStorage.getItem('macro_' + product) ?? 'null');

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('loading', () => {
  it('loads the list stored for the product name', () => {
    localStorage.setItem('macro_USB DONGLE', JSON.stringify([macro('a'), macro('b', 3)]));
    const store = createMacroStore(localStorage);
    expect(store.initMacro('USB DONGLE')).toEqual([macro('a'), macro('b', 3)]);
    expect(store.macroList).toEqual([macro('a'), macro('b', 3)]);
  });

  it.each([
    ['nothing stored', null],
    ['not JSON', '[{'],
    ['not a list', '{"name":"a"}'],
  ])('gives an empty list for %s', (_, value) => {
    if (value !== null) localStorage.setItem('macro_J7', value);
    const store = createMacroStore(localStorage);
    expect(store.initMacro('J7')).toEqual([]);
    expect(store.macroList).toEqual([]);
  });

  it('drops entries of the wrong shape and keeps at most 32', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const many = Array.from({ length: 40 }, (_, i) => macro(`m${i}`));
    const junk = [null, 'x', { name: 1, type: 0, actions: [] }, { name: 'no actions', type: 0 }, { name: 'bad', type: '2', actions: [] }];
    const withBadAction = { name: 'bad action', type: 2, actions: [null, { id: 'k', type: 1, webCode: 'KeyA', action: 'keydown' }, 5] };
    localStorage.setItem('macro_J7', JSON.stringify([...junk, withBadAction, ...many]));
    const list = createMacroStore(localStorage).initMacro('J7');
    expect(list).toHaveLength(32);
    expect(list[0]).toEqual({ name: 'bad action', type: 2, actions: [{ id: 'k', type: 1, webCode: 'KeyA', action: 'keydown' }] });
    expect(list[31].name).toBe('m30');
  });

  it('does not keep the list of another device when this one has none', () => {
    localStorage.setItem('macro_USB DONGLE', JSON.stringify([macro('dongle')]));
    const store = createMacroStore(localStorage);
    store.initMacro('USB DONGLE');
    store.initMacro('KORVELINE J7');
    expect(store.macroList).toEqual([]);
    store.createMacro('cable');
    expect(storedList('KORVELINE J7')).toEqual([macro('cable')]);
    expect(storedList('USB DONGLE')).toEqual([macro('dongle')]);
  });
});

describe('storing', () => {
  it('writes nothing before the list was loaded', () => {
    localStorage.setItem('macro_J7', JSON.stringify([macro('kept')]));
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const store = createMacroStore(localStorage);
    store.setMacroList([]);
    store.createMacro('early');
    expect(setItem).not.toHaveBeenCalled();
    expect(store.initMacro('J7')).toEqual([macro('kept')]);
  });

  it('stores the emptied list, so a deleted last macro does not come back', () => {
    localStorage.setItem('macro_J7', JSON.stringify([macro('only')]));
    const store = createMacroStore(localStorage);
    store.initMacro('J7');
    store.deleteMacro(0);
    expect(localStorage.getItem('macro_J7')).toBe('[]');
    expect(createMacroStore(localStorage).initMacro('J7')).toEqual([]);
  });

  it('writes every change as compact JSON and makes a new list each time', () => {
    const store = createMacroStore(localStorage);
    store.initMacro('J7');
    store.createMacro('a');
    const first = store.macroList;
    store.changeMacroName(0, 'b');
    expect(store.changeMacroType(0, 3)).toEqual([macro('b', 3)]);
    store.changeMacroAction(0, [{ id: '1', type: 2, action: 'time', delay: 5 }]);
    expect(store.macroList).not.toBe(first);
    expect(first).toEqual([macro('a')]);
    expect(localStorage.getItem('macro_J7')).toBe('[{"name":"b","type":3,"actions":[{"id":"1","type":2,"action":"time","delay":5}]}]');
  });

  it('deleting moves later macros up; indexes outside the list change nothing', () => {
    const store = createMacroStore(localStorage);
    store.initMacro('J7');
    store.setMacroList([macro('a'), macro('b'), macro('c')]);
    store.deleteMacro(5);
    store.changeMacro(-1, macro('x'));
    store.deleteMacro(1);
    expect(store.macroList.map((m) => m.name)).toEqual(['a', 'c']);
    expect(store.checkName('c')).toBe(true);
    expect(store.checkName('b')).toBe(false);
  });

  it('creates no 33rd macro', () => {
    const store = createMacroStore(localStorage);
    store.initMacro('J7');
    store.setMacroList(Array.from({ length: 32 }, (_, i) => macro(`m${i}`)));
    store.createMacro('one too many');
    expect(store.macroList).toHaveLength(32);
  });
});
