/**
 * Checks shared by everything that takes a binding, a settings block or a profile from
 * outside the library: a drop payload, the macro editor, an imported profile file.
 * Each returns a verdict instead of throwing, so a caller can name what was wrong.
 */
import { DPI_MAX, DPI_MIN } from '../commands/decoders';
import { DPI_FIELDS, KeyBindingType, type ConfigBlock, type KeyBinding, type MouseKey } from '../commands/types';
import type { Profile } from '../profiles/profile';
import { keysJsonFile, newKeyInfos } from '../tables/keyCatalogues';

export type Verdict<T> = { ok: true; value: T } | { ok: false; reason: string };

const pass = <T>(value: T): Verdict<T> => ({ ok: true, value });
const fail = <T>(reason: string): Verdict<T> => ({ ok: false, reason });

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const isIntegerIn = (value: unknown, min: number, max: number): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max;

/** The binding types the mouse understands and the key tables offer. */
export const knownBindingTypes: ReadonlySet<number> = new Set<number>([
  ...Object.values(KeyBindingType),
  ...keysJsonFile.system.list.flatMap((group) => group.keycodes.map((entry) => entry.type)),
  ...[newKeyInfos.systemKey, newKeyInfos.Keyboard, newKeyInfos.Other].flatMap((section) =>
    section.list.flatMap((group) => group.keycodes.map((entry) => entry.type)),
  ),
]);

/** Integers 0..255, a known binding type, and a macro index below `macroCount`. */
export function validateKeyBinding(value: unknown, macroCount: number): Verdict<KeyBinding> {
  if (!isRecord(value)) return fail('a key binding must be a record');
  for (const field of ['type', 'code1', 'code2', 'code3'] as const) {
    if (!isIntegerIn(value[field], 0, 255)) return fail(`${field} must be an integer from 0 to 255`);
  }
  const binding = value as unknown as KeyBinding;
  if (!knownBindingTypes.has(binding.type)) return fail(`binding type ${binding.type} is not one the mouse knows`);
  if (binding.type === KeyBindingType.MACRO && binding.code1 >= Math.max(0, macroCount)) {
    return fail(`macro ${binding.code1} does not exist (the list has ${Math.max(0, macroCount)})`);
  }
  return pass(binding);
}

/** A key of a profile's list: a valid binding at a position, with its label. */
export function validateMouseKey(value: unknown, macroCount: number): Verdict<MouseKey> {
  const binding = validateKeyBinding(value, macroCount);
  if (!binding.ok) return fail(binding.reason);
  const key = value as Record<string, unknown>;
  if (!isIntegerIn(key.index, 0, 255)) return fail('index must be an integer from 0 to 255');
  if (!isIntegerIn(key.keyValue, 0, 255)) return fail('keyValue must be an integer from 0 to 255');
  if (typeof key.keyName !== 'string') return fail('keyName must be a text');
  if (key.lang !== undefined && typeof key.lang !== 'string') return fail('lang must be a text');
  return pass(value as MouseKey);
}

export interface DpiRange {
  min: number;
  max: number;
}

/** Ranges of the block's fields other than the DPI values and `dpi_index` (which depends on `dpi_count`). */
const fieldRanges: Record<Exclude<keyof ConfigBlock, (typeof DPI_FIELDS)[number] | 'dpi_index'>, [number, number]> = {
  light_mode: [0, 255],
  report_rate: [0, 3],
  dpi_count: [1, 6],
  // On read a copy of dpi_count; never written.
  dpi_flag: [1, 6],
  // Wheel direction: 0 forward, 1 reverse.
  scroll_flag: [0, 1],
  lod_value: [0, 255],
  sensor_flag: [0, 255],
  key_respond: [0, 255],
  sleep_light: [0, 100],
  highspeed_mode: [0, 255],
  wakeup_flag: [0, 15],
  move_light_flag: [0, 15],
};

/** Fields a block must have to be written: the rest go out as 0 when absent. */
const requiredFields = ['report_rate', 'dpi_count', 'dpi_index'] as const;

/**
 * Every numeric field present lies in its range; the polling rate, the level count and the
 * selected level are present, and so are the DPI values of the levels in use. DPI values
 * lie within the sensor's range (by default the range a read accepts, 50..50000).
 */
export function validateConfigBlock(value: unknown, dpiRange: DpiRange = { min: DPI_MIN, max: DPI_MAX }): Verdict<Partial<ConfigBlock>> {
  if (!isRecord(value)) return fail('a settings block must be a record');
  for (const field of requiredFields) if (value[field] === undefined) return fail(`${field} is missing`);
  for (const [field, [min, max]] of Object.entries(fieldRanges)) {
    if (value[field] !== undefined && !isIntegerIn(value[field], min, max)) return fail(`${field} must be an integer from ${min} to ${max}`);
  }
  const count = value.dpi_count as number;
  if (!isIntegerIn(value.dpi_index, 0, count - 1)) return fail(`dpi_index must be an integer from 0 to ${count - 1}`);
  for (const [n, field] of DPI_FIELDS.entries()) {
    const dpi = value[field];
    if (dpi === undefined && n >= count) continue;
    if (!isIntegerIn(dpi, dpiRange.min, dpiRange.max)) return fail(`${field} must be an integer from ${dpiRange.min} to ${dpiRange.max}`);
  }
  return pass(value as Partial<ConfigBlock>);
}

export const PROFILE_NAME_MAX = 20;
/** The key write sends the first five keys of a list. */
export const PROFILE_MIN_KEYS = 5;

/** A name of 1 to 20 characters, valid keys and a valid settings block; further fields are kept. */
export function validateProfile(value: unknown, macroCount: number, dpiRange?: DpiRange): Verdict<Profile> {
  if (!isRecord(value)) return fail('a profile must be a record');
  const name = value.name;
  if (typeof name !== 'string' || name.length < 1 || name.length > PROFILE_NAME_MAX) {
    return fail(`the name must have 1 to ${PROFILE_NAME_MAX} characters`);
  }
  if (value.active !== undefined && typeof value.active !== 'boolean') return fail('active must be true or false');
  if (!Array.isArray(value.mouseKeys) || value.mouseKeys.length < PROFILE_MIN_KEYS) {
    return fail(`mouseKeys must be a list of at least ${PROFILE_MIN_KEYS} keys`);
  }
  for (const [i, key] of value.mouseKeys.entries()) {
    const verdict = validateMouseKey(key, macroCount);
    if (!verdict.ok) return fail(`key ${i}: ${verdict.reason}`);
  }
  const block = validateConfigBlock(value.defaultConfig, dpiRange);
  if (!block.ok) return fail(`defaultConfig: ${block.reason}`);
  return pass(value as Profile);
}
