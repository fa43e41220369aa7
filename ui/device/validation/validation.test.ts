import { describe, expect, it } from 'vitest';
import { defaultProfiles, type Profile } from '../profiles/profile';
import { validateConfigBlock, validateKeyBinding, validateProfile } from './index';

const binding = (type: number, code1 = 0, code2 = 0, code3 = 0) => ({ type, code1, code2, code3 });
const builtIn = (): Profile => structuredClone(defaultProfiles[0] as Profile);

describe('validateKeyBinding', () => {
  it.each([
    ['a mouse button', binding(0x20, 1)],
    ['a disabled button', binding(0x20, 0)],
    ['a keyboard key with modifiers', binding(0x10, 0x03, 0x04)],
    ['a consumer usage', binding(0x30, 0xe9, 0x00)],
    ['DPI up', binding(0xf0, 1, 1)],
    ['the wheel down', binding(0x21, 0x38, 0xff)],
    ['macro 1 of 2', binding(0x70, 1, 0, 3)],
  ])('accepts %s', (_name, value) => {
    expect(validateKeyBinding(value, 2)).toEqual({ ok: true, value });
  });

  it.each([
    ['not a record', 'x'],
    ['a missing code', { type: 0x20, code1: 1, code2: 0 }],
    ['a code above 255', binding(0x10, 0, 256)],
    ['a negative code', binding(0x10, -1)],
    ['a fractional code', binding(0x10, 0, 4.5)],
    ['a code given as text', { ...binding(0x10), code2: '4' }],
    ['an unknown type', binding(0x55, 1)],
    ['the unassigned record', binding(0xff, 0xff, 0xff, 0xff)],
    ['a macro the list does not have', binding(0x70, 2)],
  ])('refuses %s', (_name, value) => {
    const verdict = validateKeyBinding(value, 2);
    expect(verdict.ok).toBe(false);
    expect(verdict.ok ? '' : verdict.reason).not.toBe('');
  });

  it('refuses every macro binding when there are no macros', () => {
    expect(validateKeyBinding(binding(0x70, 0), 0).ok).toBe(false);
  });
});

describe('validateConfigBlock', () => {
  const block = () => ({ ...builtIn().defaultConfig });

  it('accepts the built-in block and one read from a mouse (with the nibble fields)', () => {
    expect(validateConfigBlock(block()).ok).toBe(true);
    expect(validateConfigBlock({ ...block(), light_mode: 0, wakeup_flag: 1, move_light_flag: 0 }).ok).toBe(true);
  });

  it('accepts a block with fewer levels that leaves the unused DPI values out', () => {
    expect(validateConfigBlock({ report_rate: 1, dpi_index: 0, dpi_count: 2, dpi1_value: 400, dpi2_value: 900, sleep_light: 5 }).ok).toBe(true);
  });

  it.each([
    ['report_rate 4', { report_rate: 4 }],
    ['report_rate -1', { report_rate: -1 }],
    ['dpi_count 0', { dpi_count: 0, dpi_index: 0 }],
    ['dpi_count 7', { dpi_count: 7 }],
    ['dpi_index equal to dpi_count', { dpi_count: 3, dpi_index: 3 }],
    ['a DPI value below the sensor range', { dpi2_value: 10 }],
    ['a DPI value above it', { dpi6_value: 60000 }],
    ['sleep 101', { sleep_light: 101 }],
    ['a byte field of 256', { lod_value: 256 }],
    ['a wake-up method beyond four bits', { wakeup_flag: 16 }],
    ['a value given as text', { sleep_light: '10' }],
    ['no polling rate', { report_rate: undefined }],
    ['a DPI value missing for a level in use', { dpi3_value: undefined }],
  ])('refuses %s', (_name, change) => {
    expect(validateConfigBlock({ ...block(), ...change }).ok).toBe(false);
  });

  it('takes the sensor range of the model when one is given', () => {
    expect(validateConfigBlock({ ...block(), dpi1_value: 100 }, { min: 200, max: 12000 }).ok).toBe(false);
    expect(validateConfigBlock(block(), { min: 200, max: 12000 }).ok).toBe(true);
  });
});

describe('validateProfile', () => {
  it('accepts the built-in profile and keeps further fields', () => {
    const profile = { ...builtIn(), exportedBy: 'another program' };
    expect(validateProfile(profile, 0)).toEqual({ ok: true, value: profile });
  });

  it.each([
    ['an empty name', (p: Profile) => ({ ...p, name: '' })],
    ['a name of 21 characters', (p: Profile) => ({ ...p, name: 'x'.repeat(21) })],
    ['no key list', (p: Profile) => ({ ...p, mouseKeys: undefined })],
    ['fewer than five keys', (p: Profile) => ({ ...p, mouseKeys: p.mouseKeys.slice(0, 4) })],
    ['a key without its position', (p: Profile) => ({ ...p, mouseKeys: p.mouseKeys.map((k, i) => (i === 2 ? { ...k, index: undefined } : k)) })],
    ['a key bound to a missing macro', (p: Profile) => ({ ...p, mouseKeys: p.mouseKeys.map((k, i) => (i === 1 ? { ...k, type: 0x70, code1: 0 } : k)) })],
    ['a block out of range', (p: Profile) => ({ ...p, defaultConfig: { ...p.defaultConfig, sleep_light: 500 } })],
    ['no block', (p: Profile) => ({ ...p, defaultConfig: undefined })],
  ])('refuses %s', (_name, change) => {
    expect(validateProfile(change(builtIn()), 0).ok).toBe(false);
  });

  it('accepts a name of 20 characters and a key bound to an existing macro', () => {
    const profile = builtIn();
    profile.name = 'x'.repeat(20);
    profile.mouseKeys[1] = { ...profile.mouseKeys[1], type: 0x70, code1: 0, code3: 2 };
    expect(validateProfile(profile, 1).ok).toBe(true);
  });
});
