import { describe, expect, it, vi } from 'vitest';
import { defaultProfiles, type Profile } from '@/device/profiles';
import { MAX_PROFILE_FILE_BYTES, profileFileText, readProfileFile } from './profileFile';

const builtIn = () => structuredClone(defaultProfiles[0] as Profile);
const named = (...names: string[]): Profile[] => names.map((name) => ({ ...builtIn(), name, active: name === 'onboardConfig' }));
const fileOf = (profileData: unknown, deviceModel: unknown = 'KORVELINE J7') => JSON.stringify({ deviceModel, profileData });
/** The J7's six keys, and the built-in profile's ten. */
const keyCounts = [6, 10];
const modelRange = { min: 200, max: 12000 };

describe('the exported text', () => {
  it('is {deviceModel, profileData} with two blanks per level, fields in stored order', () => {
    const text = profileFileText('KORVELINE J7', builtIn());
    expect(text.split('\n').slice(0, 7)).toEqual([
      '{',
      '  "deviceModel": "KORVELINE J7",',
      '  "profileData": {',
      '    "name": "onboardConfig",',
      '    "active": true,',
      '    "mouseKeys": [',
      '      {',
    ]);
    expect(text).toContain('        "index": 0,\n        "keyValue": 0,\n        "keyName": "leftButton",\n        "lang": "102",\n        "type": 32,');
    expect(text.endsWith('      "highspeed_mode": 0\n    }\n  }\n}')).toBe(true);
  });

  it('reads back as an equal profile, under a free name and inactive', () => {
    const mine = { ...builtIn(), name: 'Mine', active: true, extra: { kept: [1, 2] } };
    const outcome = readProfileFile(profileFileText('KORVELINE J7', mine), { profiles: named('onboardConfig', 'Mine'), macroCount: 0, keyCounts });
    expect(outcome).toMatchObject({ kind: 'accepted', notice: { title: 'importSuccess' } });
    if (outcome.kind !== 'accepted') return;
    expect(outcome.profile).toEqual({ ...mine, name: 'Mine(1)', active: false });
    expect(Object.keys(outcome.profile)).toEqual(['name', 'active', 'mouseKeys', 'defaultConfig', 'extra']);
  });
});

describe('reading an imported file', () => {
  const two = named('onboardConfig', 'A');
  it.each([
    ['an empty file', '', { kind: 'empty' }],
    ['text that is not JSON', '{"deviceModel": ', { kind: 'refused', notice: { title: 'importFail', description: 'failTypeError' } }],
    ['a list', '[]', { kind: 'refused', notice: { title: 'errorType' } }],
    ['null', 'null', { kind: 'refused', notice: { title: 'errorType' } }],
    ['no profileData', JSON.stringify({ deviceModel: 'KORVELINE J7' }), { kind: 'refused', notice: { title: 'errorType' } }],
    ['a false profileData', fileOf(false), { kind: 'refused', notice: { title: 'errorType' } }],
    ['a zero profileData', fileOf(0), { kind: 'refused', notice: { title: 'errorType' } }],
    ['no deviceModel', JSON.stringify({ profileData: builtIn() }), { kind: 'refused', notice: { title: 'errorType' } }],
    ['an empty deviceModel', fileOf(builtIn(), ''), { kind: 'refused', notice: { title: 'errorType' } }],
  ])('%s: %j', (_, text, expected) => {
    expect(readProfileFile(text, { profiles: two, macroCount: 0, keyCounts })).toMatchObject(expected);
  });

  const withKey = (change: Record<string, unknown>) => {
    const p = { ...builtIn(), name: 'B' };
    p.mouseKeys[1] = { ...p.mouseKeys[1], ...change };
    return p;
  };
  const withConfig = (change: Record<string, unknown>) => {
    const p = { ...builtIn(), name: 'B' };
    p.defaultConfig = { ...p.defaultConfig, ...change };
    return p;
  };
  it.each([
    ['no name', { ...builtIn(), name: undefined }],
    ['an empty name', { ...builtIn(), name: '' }],
    ['a name of 21 characters', { ...builtIn(), name: 'x'.repeat(21) }],
    ['keys that are no list', { ...builtIn(), name: 'B', mouseKeys: 'left' }],
    ['a code above 255', withKey({ code1: 256 })],
    ['a negative code', withKey({ code2: -1 })],
    ['a fractional code', withKey({ code3: 1.5 })],
    ['a code given as text', withKey({ code1: '1' })],
    ['an unknown binding type', withKey({ type: 0x99 })],
    ['a macro index with no macros', withKey({ type: 0x70, code1: 0 })],
    ['no settings block', { ...builtIn(), name: 'B', defaultConfig: null }],
    ['a polling rate out of range', withConfig({ report_rate: 9 })],
    ['a DPI value out of range', withConfig({ dpi2_value: 999999 })],
    ['a sleep time out of range', withConfig({ sleep_light: 101 })],
  ])('refuses a profile with %s', (_, profileData) => {
    expect(readProfileFile(fileOf(profileData), { profiles: two, macroCount: 0, keyCounts })).toMatchObject({ kind: 'refused', notice: { title: 'errorType' } });
  });

  it('takes a macro binding when the open device has that macro', () => {
    expect(readProfileFile(fileOf(withKey({ type: 0x70, code1: 1, code3: 2 })), { profiles: two, macroCount: 2, keyCounts }).kind).toBe('accepted');
    expect(readProfileFile(fileOf(withKey({ type: 0x70, code1: 2, code3: 2 })), { profiles: two, macroCount: 2, keyCounts }).kind).toBe('refused');
  });

  it('refuses a valid file when six profiles are stored', () => {
    const six = named('onboardConfig', '1', '2', '3', '4', '5');
    expect(readProfileFile(fileOf({ ...builtIn(), name: 'x' }), { profiles: six, macroCount: 0, keyCounts })).toMatchObject({
      kind: 'refused',
      notice: { title: 'importFail', description: 'maxLimit' },
    });
  });

  it.each([
    [['onboardConfig'], 'A'],
    [['onboardConfig', 'A'], 'A(1)'],
    [['onboardConfig', 'A', 'A(1)'], 'A(2)'],
  ])('with %j stored, "A" comes in as %s', (names, expected) => {
    const outcome = readProfileFile(fileOf({ ...builtIn(), name: 'A' }), { profiles: named(...names), macroCount: 0, keyCounts });
    expect(outcome.kind === 'accepted' && outcome.profile.name).toBe(expected);
  });
});

describe('what create and the mouse refuse, import refuses too', () => {
  const two = named('onboardConfig', 'A');
  const read = (profileData: unknown) => readProfileFile(fileOf(profileData), { profiles: two, macroCount: 0, keyCounts, dpiRange: modelRange });
  const keys = (count: number) =>
    Array.from({ length: count }, (_, i) => ({ ...builtIn().mouseKeys[i % 5], index: i, keyValue: i }));
  const config = (change: Record<string, unknown>) => ({ ...builtIn(), name: 'B', defaultConfig: { ...builtIn().defaultConfig, ...change } });

  it.each([
    ...['<', '>', ':', '"', '/', '\\', '|', '?', '*', '\u0000', '\n', '\u001f'].map((c): [string, unknown] => [`a name with ${JSON.stringify(c)}`, { ...builtIn(), name: `a${c}b` }]),
    ['a name of blanks', { ...builtIn(), name: '   ' }],
    ['five keys', { ...builtIn(), name: 'B', mouseKeys: keys(5) }],
    ['seven keys', { ...builtIn(), name: 'B', mouseKeys: keys(7) }],
    ['a wheel direction of 2', config({ scroll_flag: 2 })],
    ['a wheel direction of 255', config({ scroll_flag: 255 })],
    ['a DPI value above the model', config({ dpi6_value: 12001 })],
    ['a DPI value below the model', config({ dpi1_value: 100 })],
    ['a level count of 7', config({ dpi_count: 7 })],
    ['a selected level beyond the count', config({ dpi_count: 3, dpi_index: 3 })],
    ['a level copy of 9', config({ dpi_flag: 9 })],
    ['a wake-up method beyond four bits', config({ wakeup_flag: 16 })],
    ['a sleep time of 101', config({ sleep_light: 101 })],
    ['a sensor byte of 256', config({ sensor_flag: 256 })],
  ])('refuses %s', (_name, profileData) => {
    expect(read(profileData)).toMatchObject({ kind: 'refused', notice: { title: 'errorType' } });
  });

  it.each([
    ['the built-in profile (ten keys)', builtIn()],
    ['six keys, reversed wheel', { ...config({ scroll_flag: 1 }), mouseKeys: keys(6) }],
    ['a name with a trailing blank', { ...builtIn(), name: 'Work ' }],
  ])('takes %s', (_name, profileData) => {
    expect(read(profileData).kind).toBe('accepted');
  });

  it.each([
    ['a padded profile', fileOf({ ...builtIn(), name: 'B', pad: 'x'.repeat(MAX_PROFILE_FILE_BYTES) })],
    ['26,000 keys', fileOf({ ...builtIn(), name: 'B', mouseKeys: keys(26000) })],
  ])('refuses a text above the size limit before parsing it: %s', (_name, text) => {
    const parse = vi.spyOn(JSON, 'parse');
    expect(readProfileFile(text, { profiles: two, macroCount: 0, keyCounts })).toMatchObject({
      kind: 'refused',
      notice: { title: 'importFail', description: 'failTypeError' },
    });
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });
});
