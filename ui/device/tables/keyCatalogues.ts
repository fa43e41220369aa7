import keysJson from './keys.json';
import newKeyInfosJson from './newKeyInfos.json';
import type { KeyInfo, KeyInfoGroup, KeysJsonEntry, KeysJsonFile, NewKeyInfosFile, Translate } from './types';

/** keys.json: the assignments of the older key panel (mouse functions and media keys). */
export const keysJsonFile: KeysJsonFile = keysJson as KeysJsonFile;
/** newKeyInfos.json: the key panel's three sections. */
export const newKeyInfos: NewKeyInfosFile = newKeyInfosJson as unknown as NewKeyInfosFile;

export const SystemKeyList: readonly KeyInfoGroup[] = newKeyInfos.systemKey.list;
export const KeyboardList: readonly KeyInfoGroup[] = newKeyInfos.Keyboard.list;
export const OtherList: readonly KeyInfoGroup[] = newKeyInfos.Other.list;

const flatten = (groups: readonly KeyInfoGroup[]): KeyInfo[] => groups.flatMap((g) => g.keycodes);
const systemKeyEntries = flatten(SystemKeyList);
const otherEntries = flatten(OtherList);
const keyboardEntries = flatten(KeyboardList);

/** The entries of keys.json, flattened in file order, each with a `lang` named by its translation. */
export function buildKeysJsonList(t: Translate): KeysJsonEntry[] {
  return keysJsonFile.system.list.flatMap((group) =>
    group.keycodes.map((entry) => (entry.lang ? { ...entry, name: t(entry.lang) } : { ...entry })),
  );
}

/** Modifier names in the fixed order CTRL, WIN, ALT, SHIFT; left and right are not told apart. */
export function modifierNames(bits: number): string[] {
  const names: string[] = [];
  if (bits & (1 | 16)) names.push('CTRL');
  if (bits & (8 | 128)) names.push('WIN');
  if (bits & (4 | 64)) names.push('ALT');
  if (bits & (2 | 32)) names.push('SHIFT');
  return names;
}

interface Binding {
  type: number;
  code1: number;
  code2: number;
  code3: number;
}

const matches = (entry: Binding, type: number, code1: number, code2: number, code3: number) =>
  Number(entry.type) === type && entry.code1 === code1 && entry.code2 === code2 && entry.code3 === code3;

/** Name of a plain key by its usage: the key panel's keyboard label. */
function keyNameOfUsage(usage: number): string {
  return keyboardEntries.find((entry) => entry.code2 === usage)?.name ?? '';
}

/** The display name of a binding read from the mouse; '' when no table names it. */
export function keyBindingName(
  keysJsonList: readonly KeysJsonEntry[],
  type: number,
  code1: number,
  code2: number,
  code3: number,
  t: Translate,
): string {
  const system = systemKeyEntries.find((e) => matches(e, type, code1, code2, code3));
  if (system) return t(system.name);
  const other = otherEntries.find((e) => matches(e, type, code1, code2, code3));
  if (other) return t(other.name);
  const keyboard = keyboardEntries.find((e) => matches(e, type, code1, code2, code3));
  if (keyboard) return keyboard.name;
  if (type === 16) return [...modifierNames(code1), keyNameOfUsage(code2)].filter((part) => part !== '').join('+');
  if (type === 112) return t('530') + String(code1 + 1);
  const listed = keysJsonList.find((e) => matches(e, type, code1, code2, code3));
  if (listed) return listed.lang ? t(listed.lang) : listed.name;
  return '';
}
