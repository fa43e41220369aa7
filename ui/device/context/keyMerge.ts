/** Builds the key list shown after opening from the model's defaults and the mouse's bindings. */
import { KeyBindingType, type MouseKey } from '../commands/types';
import type { Macro } from '../macros/macro';
import { buildKeysJsonList, keyBindingName } from '../tables/keyCatalogues';
import type { Translate } from '../tables/types';

/** A record the mouse reports for a key it has no assignment of its own for. */
const isUnassigned = (type: number) => type === 0 || type === 0xff;

/**
 * Position by position over the defaults: an unassigned record keeps the default key; any
 * other takes the mouse's binding and its name. A macro binding is named after the macro at
 * that list position when the list has one. `index`, `keyValue` and `lang` stay the default's.
 */
export function mergeDeviceKeys(
  defaults: readonly MouseKey[],
  fromDevice: readonly MouseKey[],
  macros: readonly Macro[],
  t: Translate,
): MouseKey[] {
  const keysJsonList = buildKeysJsonList(t);
  return defaults.map((defaultKey, position) => {
    const record = fromDevice[position];
    if (!record || isUnassigned(record.type)) return { ...defaultKey };
    const { type, code1, code2, code3 } = record;
    const macro = type === KeyBindingType.MACRO && code1 < macros.length ? macros[code1] : undefined;
    const keyName = macro ? macro.name : keyBindingName(keysJsonList, type, code1, code2, code3, t);
    return { ...defaultKey, type, code1, code2, code3, keyName };
  });
}
