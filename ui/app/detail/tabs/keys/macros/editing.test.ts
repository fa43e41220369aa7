import { describe, expect, it } from 'vitest';
import type { MacroAction } from '@/device/macros/macro';
import {
  acceptNameInput,
  acceptStandardDelay,
  canSaveMacro,
  confirmedName,
  exitNeedsDialog,
  insertAction,
  insertedAction,
  moveAction,
  newWorkingMacro,
  offeredMacroTypes,
  saveRefusal,
  snapshotOf,
  storedDelay,
  togglePress,
  typedDelay,
} from './editing';

const key = (id: string, action = 'keydown'): MacroAction => ({ id, type: 1, webCode: 'KeyA', action });

describe('delay fields', () => {
  it.each([
    ['0', 1],
    ['20000', 16000],
    ['300', 300],
    ['12abc', 12],
    ['', ''],
    ['x', ''],
  ])('a delay tile typed %j shows %j', (text, shown) => {
    expect(typedDelay(text)).toBe(shown);
  });

  it('stores 50 for an emptied delay tile', () => {
    expect(storedDelay('')).toBe(50);
    expect(storedDelay(7)).toBe(7);
  });

  it.each([
    ['0', 50],
    ['16001', 50],
    ['16000', 16000],
    ['1', 1],
    ['', 50],
    ['2.5', 50],
  ])('the standard delay typed %j gives %i', (text, value) => {
    expect(acceptStandardDelay(text, 50)).toBe(value);
  });
});

describe('names', () => {
  it('refuses a 21st character and names an empty rename', () => {
    expect(acceptNameInput('a'.repeat(21), 'a'.repeat(20))).toBe('a'.repeat(20));
    expect(acceptNameInput('abc', 'ab')).toBe('abc');
    expect(confirmedName('')).toBe('未命名');
    expect(confirmedName('x')).toBe('x');
  });
});

describe('types', () => {
  it('offers 2, 4, 3, 0 and drops 4 without the newer firmware', () => {
    expect(offeredMacroTypes(true).map((t) => t.value)).toEqual([2, 4, 3, 0]);
    expect(offeredMacroTypes(false).map((t) => t.value)).toEqual([2, 3, 0]);
  });
});

describe('strip edits', () => {
  const actions = [key('a'), key('b'), key('c')];

  it.each<['before' | 'after', number, string[]]>([
    ['before', 0, ['n', 'a', 'b', 'c']],
    ['after', 0, ['a', 'n', 'b', 'c']],
    ['after', 2, ['a', 'b', 'c', 'n']],
  ])('inserts %s tile %i', (side, index, ids) => {
    expect(insertAction(actions, index, side, { ...key('n') }).map((a) => a.id)).toEqual(ids);
  });

  it('inserts actions that wait for their value', () => {
    expect(insertedAction('mouse', 'm')).toEqual({ id: 'm', type: 3, webCode: '', action: 'mousedown' });
    expect(insertedAction('keyboard', 'k')).toEqual({ id: 'k', type: 1, webCode: '', action: 'keydown' });
    expect(insertedAction('time', 't')).toEqual({ id: 't', type: 2, action: 'time', delay: 0 });
    expect(insertedAction('time').id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each<[string, string | undefined, string[]]>([
    ['a', 'c', ['b', 'c', 'a']],
    ['c', 'a', ['c', 'a', 'b']],
    ['b', 'b', ['a', 'b', 'c']],
    ['b', undefined, ['a', 'b', 'c']],
  ])('moves %s onto %s', (from, to, ids) => {
    expect(moveAction(actions, from, to).map((a) => a.id)).toEqual(ids);
  });

  it('switches press and release of both kinds', () => {
    expect(togglePress(key('a')).action).toBe('keyup');
    expect(togglePress(key('a', 'keyup')).action).toBe('keydown');
    expect(togglePress({ id: 'm', type: 3, webCode: 2, action: 'mousedown' }).action).toBe('mouseup');
    expect(togglePress({ id: 'm', type: 3, webCode: 2, action: 'mouseup' }).action).toBe('mousedown');
  });
});

describe('save and exit', () => {
  it('saves only with a name and a chosen type', () => {
    const fresh = newWorkingMacro();
    expect(canSaveMacro(fresh)).toBe(false);
    expect(saveRefusal(fresh)).toBe('saveFail');
    const named = { ...fresh, name: 'm' };
    expect(canSaveMacro(named)).toBe(false);
    expect(saveRefusal(named)).toBe('selectMacroType');
    expect(canSaveMacro({ ...named, type: 0 })).toBe(true);
    expect(saveRefusal({ ...named, type: 0 })).toBeUndefined();
  });

  it.each([
    ['one recorded pause', [65536], 'macroDelayTooLong'],
    ['delays that add up beyond 65535 ms', [16000, 16000, 16000, 16000, 16000], 'macroDelayTooLong'],
    ['delays that add up to 65535 ms', [16000, 16000, 16000, 16000, 1535], undefined],
  ] as const)('refuses %s after one action with its own message', (_name, delays, refusal) => {
    const actions = [key('a'), ...delays.map((delay, i) => ({ id: `d${i}`, type: 2, action: 'time', delay })), key('b')];
    expect(saveRefusal({ name: 'm', type: 2, actions })).toBe(refusal);
  });

  it('asks on exit before a save and after a change since the last save', () => {
    const saved = { name: 'm', type: 2 as const, actions: [key('a')] };
    expect(exitNeedsDialog(undefined, saved)).toBe(true);
    expect(exitNeedsDialog(snapshotOf(saved), saved)).toBe(false);
    expect(exitNeedsDialog(snapshotOf(saved), { ...saved, actions: [...saved.actions, key('b')] })).toBe(true);
    expect(exitNeedsDialog(snapshotOf(saved), { ...saved, type: 3 })).toBe(true);
  });
});
