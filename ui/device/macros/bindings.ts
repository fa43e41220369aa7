/**
 * How button bindings refer to macros: type 112 with code1 = the macro's list position and
 * code3 = its repeat type. These rules keep the bindings right when the list changes.
 */
import { KeyBindingType, type MouseKey } from '../commands/types';
import { defaultProfiles } from '../profiles/profile';
import type { Macro } from './macro';

export type Translate = (key: string) => string;

const isMacroBinding = (key: MouseKey) => key.type === KeyBindingType.MACRO;

/** Binds macro `macroIndex` to the key at list position `keyPosition`; the left button cannot be bound. */
export function bindMacro(keys: readonly MouseKey[], keyPosition: number, macroIndex: number, macro: Macro): MouseKey[] {
  if (keyPosition <= 0 || keyPosition >= keys.length) return [...keys];
  return keys.map((key, i) =>
    i === keyPosition ? { ...key, type: KeyBindingType.MACRO, code1: macroIndex, code2: 0, code3: macro.type, keyName: macro.name } : key,
  );
}

/** After an image was written: every bound key takes the current type of its macro as code3. */
export function refreshMacroTypes(keys: readonly MouseKey[], macros: readonly Macro[]): MouseKey[] {
  return keys.map((key) =>
    isMacroBinding(key) && key.code1 < macros.length && key.code3 !== macros[key.code1].type ? { ...key, code3: macros[key.code1].type } : key,
  );
}

/**
 * The assignment a key falls back to when its macro is deleted: the built-in assignment of
 * its position (the plain buttons for positions 0 to 4), or "disabled" past the built-in keys.
 */
export function fallbackBinding(keyValue: number, t: Translate): Pick<MouseKey, 'type' | 'code1' | 'code2' | 'code3' | 'keyName'> {
  const builtIn = defaultProfiles[0].mouseKeys.find((key) => key.keyValue === keyValue);
  if (!builtIn) return { type: KeyBindingType.MOUSE_BUTTON, code1: 0, code2: 0, code3: 0, keyName: t('forbidden') };
  return { type: builtIn.type, code1: builtIn.code1, code2: builtIn.code2, code3: builtIn.code3, keyName: t(builtIn.keyName) };
}

/**
 * Bindings after the macro at `deleted` leaves the list: keys bound to it fall back, keys
 * bound to later macros move up one place so they stay on the same macro. Returns the same
 * list when nothing changes.
 */
export function unbindDeletedMacro(keys: readonly MouseKey[], deleted: number, t: Translate): MouseKey[] {
  let changed = false;
  const next = keys.map((key) => {
    if (!isMacroBinding(key)) return key;
    if (key.code1 === deleted) {
      changed = true;
      return { ...key, ...fallbackBinding(key.keyValue, t) };
    }
    if (key.code1 > deleted) {
      changed = true;
      return { ...key, code1: key.code1 - 1 };
    }
    return key;
  });
  return changed ? next : (keys as MouseKey[]);
}
