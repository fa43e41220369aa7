/**
 * How the key tab changes a button: which buttons are locked, what counts as a button's
 * default, how a list entry or a dropped payload becomes a binding, and how the new list
 * goes to the device context, the profile and the mouse. No React here, so the macro list
 * binds through the same rules and tests can run it against the simulated mouse.
 */
import { WRITABLE_KEY_COUNT } from '@/device/commands/frames';
import { KeyBindingType, type MouseKey } from '@/device/commands/types';
import type { KeyEdit } from '@/device/context';
import type { Macro } from '@/device/macros/macro';
import type { KeyInfo, Translate } from '@/device/tables/types';
import { validateKeyBinding } from '@/device/validation';

export type KeyView = 'SixButtonView' | 'TenButtonView';

/** What a button gets: the label to show and the 4-byte record. */
export type NewBinding = Pick<MouseKey, 'keyName' | 'type' | 'code1' | 'code2' | 'code3'>;

/** The key panel's three lists of `newKeyInfos.json`. */
export type KeyListKind = 'system' | 'keyboard' | 'order';

/** Data key of the drag payload, shared with the macro list. */
export const DRAG_DATA_KEY = 'keyCode';

// ---- defaults -----------------------------------------------------------------------

/** The fields that make a position's default; fields left out are not compared. */
interface DefaultBinding {
  type: number;
  code1: number;
  code2?: number;
}

const plainButtons: DefaultBinding[] = [
  { type: 32, code1: 1 },
  { type: 32, code1: 2 },
  { type: 32, code1: 4 },
  { type: 32, code1: 8 },
  { type: 32, code1: 16 },
];

export const defaultBindings: Record<KeyView, readonly DefaultBinding[]> = {
  SixButtonView: [...plainButtons, { type: 33, code1: 85 }],
  TenButtonView: [
    ...plainButtons,
    { type: 240, code1: 1, code2: 1 },
    { type: 33, code1: 56, code2: 1 },
    { type: 33, code1: 56, code2: 255 },
    { type: 240, code1: 1, code2: 2 },
    { type: 33, code1: 97 },
  ],
};

/** True when `key` holds the default of `position`; a position the table lacks never does. */
export function isDefaultKey(view: KeyView, position: number, key: Pick<MouseKey, 'type' | 'code1' | 'code2'>): boolean {
  const wanted = defaultBindings[view][position];
  if (!wanted) return false;
  return key.type === wanted.type && key.code1 === wanted.code1 && (wanted.code2 === undefined || key.code2 === wanted.code2);
}

/** Every entry is the default at its own `index`. */
export function keysAtDefaults(view: KeyView, keys: readonly MouseKey[]): boolean {
  return keys.every((key) => isDefaultKey(view, key.index, key));
}

// ---- locks --------------------------------------------------------------------------

export type Refusal = 'leftBtnNoChange' | 'DPIBtnNoChange';

/**
 * Button 0 (the left button) takes no assignment, whether by click, drop or macro; nor does
 * a button the mouse's key write cannot carry (the DPI button and beyond), which would show
 * a binding the mouse never gets.
 */
export function assignRefusal(position: number): Refusal | undefined {
  if (position === 0) return 'leftBtnNoChange';
  return position >= WRITABLE_KEY_COUNT ? 'DPIBtnNoChange' : undefined;
}

/** In the six-button view the DPI button cannot be selected (and, like every button the key write cannot carry, takes no drop). */
export function selectRefusal(view: KeyView, position: number): Refusal | undefined {
  return view === 'SixButtonView' && position === 5 ? 'DPIBtnNoChange' : undefined;
}

/** In the ten-button view the wheel (positions 6 and 7) has lines and a dot but no box. */
export function hasKeyBox(view: KeyView, position: number): boolean {
  return !(view === 'TenButtonView' && (position === 6 || position === 7));
}

// ---- bindings from the lists and from drops -----------------------------------------

/**
 * The binding a list entry gives. A system key stores its label translated now (it keeps
 * that text after a language change); keyboard and command entries store their name.
 */
export function bindingOfEntry(kind: KeyListKind, entry: KeyInfo, t: Translate): NewBinding {
  const { type, code1, code2, code3 } = entry;
  return { keyName: kind === 'system' ? t(entry.name) : entry.name, type: Number(type), code1, code2, code3 };
}

/** The drag payload of a list entry: the JSON text of its binding. */
export function dragPayloadOf(binding: NewBinding): string {
  const { type, keyName, code1, code2, code3 } = binding;
  return JSON.stringify({ type, keyName, code1, code2, code3 });
}

/**
 * The binding a dropped payload carries, or undefined for anything that is not one: no
 * payload, text that is not JSON, bytes outside 0..255, an unknown type, a macro that is not
 * in the list, or a label that is not text.
 */
export function bindingOfPayload(text: string | undefined | null, macroCount: number): NewBinding | undefined {
  if (!text) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  const verdict = validateKeyBinding(value, macroCount);
  if (!verdict.ok) return undefined;
  const keyName = (value as { keyName?: unknown }).keyName;
  if (typeof keyName !== 'string') return undefined;
  const { type, code1, code2, code3 } = verdict.value;
  return { keyName, type, code1, code2, code3 };
}

/** The binding of macro `macroIndex`, as the macro list drags and clicks it. */
export function bindingOfMacro(macroIndex: number, macro: Pick<Macro, 'name' | 'type'>): NewBinding {
  return { keyName: macro.name, type: KeyBindingType.MACRO, code1: macroIndex, code2: 0, code3: macro.type };
}

/** A macro's label is its own name; every other label is a locale key or a plain name. */
export function labelOf(binding: Pick<NewBinding, 'type' | 'keyName'>, t: Translate): string {
  return binding.type === KeyBindingType.MACRO ? binding.keyName : t(binding.keyName);
}

/**
 * The list with button `position` changed: a copy of the entry at that position with the new
 * binding replaces the entry whose `index` is `position`; every other entry stays as it is.
 */
export function keysWithBinding(keys: readonly MouseKey[], position: number, binding: NewBinding): MouseKey[] {
  const base = keys[position];
  if (!base) return [...keys];
  const changed: MouseKey = { ...base, ...binding };
  return keys.map((key) => (key.index === position ? changed : key));
}

// ---- writing ------------------------------------------------------------------------

/** The parts of the device context an assignment needs (the device controller has them). */
export interface KeyTarget {
  getState(): { mouseKeys: MouseKey[]; deviceStatus: boolean; connectedMouse?: unknown };
  /**
   * Shows and stores the edited list, writes it, and gives both back when the mouse did not
   * take it; `onLanded` hears of a write counted as failed that landed after all.
   */
  applyMouseKeys(edit: KeyEdit, onLanded?: () => void): Promise<boolean>;
}

export type AssignOutcome =
  | { status: 'refused'; refusal: Refusal }
  /** Nothing to change (no button selected, or no such button). */
  | { status: 'unchanged' }
  /** The mouse took the new list. */
  | { status: 'written'; keys: MouseKey[] }
  /** The mouse did not take it; the screen and the profile show what it holds. */
  | { status: 'failed'; keys: MouseKey[] }
  /** No mouse is open: the list is shown and stored, and nothing was written. */
  | { status: 'offline'; keys: MouseKey[] };

/**
 * Gives button `position` a new binding: shown at once, stored into the profile at
 * `profileIndex` and written to the open mouse. The outcome says whether the mouse took it,
 * so the tab's toast can tell the truth; `onLanded` hears when a write counted as failed
 * landed after all.
 */
export async function assignBinding(target: KeyTarget, position: number, binding: NewBinding, onLanded?: () => void): Promise<AssignOutcome> {
  const refusal = assignRefusal(position);
  if (refusal) return { status: 'refused', refusal };
  const before = target.getState();
  if (position < 0 || !before.mouseKeys[position]) return { status: 'unchanged' };
  const online = before.deviceStatus && before.connectedMouse !== undefined;
  const edit: KeyEdit = (keys) => keysWithBinding(keys, position, binding);
  const keys = edit(before.mouseKeys);
  if (await target.applyMouseKeys(edit, onLanded)) return { status: 'written', keys };
  return { status: online ? 'failed' : 'offline', keys };
}

/**
 * The macro list's click: binds macro `macroIndex` to the selected button, under the same
 * lock on button 0. With no button selected (-1) nothing changes.
 */
export function bindMacroToSelectedButton(
  target: KeyTarget,
  selKeyIndex: number,
  macroIndex: number,
  macro: Pick<Macro, 'name' | 'type'>,
): Promise<AssignOutcome> {
  if (selKeyIndex < 0) return Promise.resolve({ status: 'unchanged' });
  return assignBinding(target, selKeyIndex, bindingOfMacro(macroIndex, macro));
}
