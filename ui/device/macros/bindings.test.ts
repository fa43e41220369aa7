import { describe, expect, it } from 'vitest';
import type { MouseKey } from '../commands/types';
import { bindMacro, refreshMacroTypes, unbindDeletedMacro } from './bindings';
import type { Macro } from './macro';

const t = (k: string) => `t(${k})`;
const key = (keyValue: number, type: number, code1: number, code3 = 0, keyName = 'k'): MouseKey => ({
  index: keyValue,
  keyValue,
  keyName,
  lang: '',
  type,
  code1,
  code2: 0,
  code3,
});
const macro = (name: string, type: Macro['type']): Macro => ({ name, type, actions: [] });

describe('macro bindings', () => {
  it('binds a macro to any key but the left button', () => {
    const keys = [key(0, 32, 1), key(1, 32, 2)];
    expect(bindMacro(keys, 0, 0, macro('m', 2))).toEqual(keys);
    expect(bindMacro(keys, 1, 3, macro('m', 2))[1]).toMatchObject({ type: 112, code1: 3, code2: 0, code3: 2, keyName: 'm' });
  });

  it('refreshes only code3 of keys bound to a listed macro', () => {
    const keys = [key(1, 112, 0, 0, 'named'), key(2, 112, 5, 0), key(3, 32, 0, 0)];
    const next = refreshMacroTypes(keys, [macro('renamed', 4)]);
    expect(next[0]).toEqual({ ...keys[0], code3: 4 });
    expect(next.slice(1)).toEqual(keys.slice(1));
  });

  it('deleting macro 1 of three: keys on it fall back, keys on 2 move to 1, keys on 0 stay', () => {
    const keys = [key(0, 32, 1), key(1, 112, 1, 3), key(2, 112, 2, 2, 'third'), key(3, 112, 0, 0, 'first'), key(4, 112, 1), key(5, 112, 1), key(12, 112, 1)];
    const next = unbindDeletedMacro(keys, 1, t);
    expect(next[0]).toBe(keys[0]);
    expect(next[1]).toMatchObject({ type: 32, code1: 2, code2: 0, code3: 0, keyName: 't(rightButton)' });
    expect(next[2]).toMatchObject({ type: 112, code1: 1, code3: 2, keyName: 'third' });
    expect(next[3]).toBe(keys[3]);
    expect(next[4]).toMatchObject({ type: 32, code1: 16, keyName: 't(forward)' });
    // Past the plain buttons a key takes its built-in assignment, past those it is disabled.
    expect(next[5]).toMatchObject({ type: 33, code1: 85, code3: 0, keyName: 't(110_dpi)' });
    expect(next[6]).toMatchObject({ type: 32, code1: 0, keyName: 't(forbidden)' });
  });

  it.each([
    [0, 1, 'leftButton'],
    [1, 2, 'rightButton'],
    [2, 4, 'middleButton'],
    [3, 8, 'backward'],
    [4, 16, 'forward'],
  ])('key %i bound to the deleted macro falls back to button bit %i', (keyValue, code1, name) => {
    expect(unbindDeletedMacro([key(keyValue, 112, 0, 2)], 0, t)[0]).toMatchObject({ type: 32, code1, code3: 0, keyName: `t(${name})` });
  });

  it('returns the same list when no key names the macro', () => {
    const keys = [key(1, 112, 0), key(2, 16, 4)];
    expect(unbindDeletedMacro(keys, 3, t)).toBe(keys);
  });
});
