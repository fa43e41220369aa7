import { describe, expect, it } from 'vitest';
import type { MouseKey } from '../commands/types';
import type { Macro } from '../macros/macro';
import { mergeDeviceKeys } from './keyMerge';

const t = (key: string) => `«${key}»`;
const defaults: MouseKey[] = [
  { index: 0, keyValue: 0, keyName: 'leftButton', lang: '102', type: 32, code1: 1, code2: 0, code3: 0 },
  { index: 1, keyValue: 1, keyName: 'rightButton', lang: '104', type: 32, code1: 2, code2: 0, code3: 0 },
  { index: 2, keyValue: 2, keyName: 'middleButton', lang: '105', type: 32, code1: 4, code2: 0, code3: 0 },
  { index: 3, keyValue: 3, keyName: 'backward', lang: '107', type: 32, code1: 8, code2: 0, code3: 0 },
];
const record = (i: number, type: number, code1: number, code2 = 0, code3 = 0): MouseKey => ({
  index: i,
  keyValue: i,
  keyName: '',
  lang: '',
  type,
  code1,
  code2,
  code3,
});
const macros: Macro[] = [
  { name: 'first', type: 0, actions: [] },
  { name: 'second', type: 3, actions: [] },
];

describe('merging the keys read from the mouse', () => {
  it('keeps the default for type 0 and 0xFF and takes every other binding with its name', () => {
    const merged = mergeDeviceKeys(defaults, [record(0, 32, 1), record(1, 16, 1, 6), record(2, 0xff, 9, 9, 9), record(3, 0, 0)], [], t);
    expect(merged[0]).toEqual({ ...defaults[0], keyName: '«leftButton»' });
    expect(merged[1]).toEqual({ ...defaults[1], type: 16, code1: 1, code2: 6, code3: 0, keyName: '«copy»' });
    expect(merged[2]).toEqual(defaults[2]);
    expect(merged[3]).toEqual(defaults[3]);
  });

  it('names a macro binding after the stored macro at its position', () => {
    const merged = mergeDeviceKeys(defaults, [record(0, 32, 1), record(1, 112, 1, 0, 3), record(2, 112, 0), record(3, 112, 3)], macros, t);
    expect(merged[1]).toMatchObject({ type: 112, code1: 1, code3: 3, keyName: 'second', lang: '104', index: 1 });
    expect(merged[2].keyName).toBe('first');
    // Position 3 lies past the two stored macros: the table's name for macro 4.
    expect(merged[3].keyName).toBe('«530»4');
  });

  it('uses the table names when no macros are stored', () => {
    expect(mergeDeviceKeys(defaults, [record(0, 112, 0)], [], t)[0].keyName).toBe('«530»1');
  });

  it('keeps defaults the mouse reported nothing for', () => {
    expect(mergeDeviceKeys(defaults, [record(0, 32, 4)], macros, t).slice(1)).toEqual(defaults.slice(1));
  });
});
