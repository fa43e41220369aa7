/** The macro records the UI keeps per device, and how they are stored. */

/** Repeat mode of a macro. It travels to the mouse in `code3` of the bound button's binding. */
export type MacroType = 0 | 2 | 3 | 4;

/** The repeat modes in the order the screens offer them; 4 only for firmware 2.0.0 and later. */
export const macroTypes: ReadonlyArray<{ value: MacroType; title: string; description: string }> = [
  { value: 2, title: 'cycleWhileHolding', description: 'cycleWhileHoldingTip' },
  { value: 4, title: 'loopSameKeysPressed', description: 'loopSameKeysPressedTip' },
  { value: 3, title: 'loopOtherKeysPressed', description: 'loopOtherKeysPressedTip' },
  { value: 0, title: 'cyclicRepetition', description: 'onceMacro' },
];

export const MacroActionType = { Key: 1, Delay: 2, Mouse: 3 } as const;

export interface MacroAction {
  /** Random UUID; the identity used when the action strip is reordered. */
  id: string;
  /** 1 key, 2 delay, 3 mouse button. */
  type: number;
  /** Key: the browser key code ("KeyA"); mouse: button number 0-4 as a string or a number. */
  webCode?: string | number;
  /** "keydown"/"keyup", "mousedown"/"mouseup", or "" / "time" for a delay. */
  action: string;
  /** Delay actions: milliseconds. */
  delay?: number;
}

export interface Macro {
  name: string;
  type: MacroType;
  actions: MacroAction[];
}

/** The macro image's offset table has 32 entries. */
export const MAX_MACROS = 32;
export const MAX_MACRO_NAME_LENGTH = 20;
/** The name a macro gets when it would have none. */
export const UNNAMED_MACRO_NAME = '未命名';

export const newMacroTemplate: Readonly<Macro> = Object.freeze({ name: '', type: 0, actions: [] }) as Macro;

/** Local storage key of a device's macro list; each way of connecting has its own list. */
export function macroStorageKey(productName: string): string {
  return 'macro_' + productName;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isAction(value: unknown): value is MacroAction {
  return isObject(value) && typeof value.type === 'number';
}

/**
 * Reads a stored macro list. Anything that is not valid JSON or not a list counts as absent
 * (null). Entries without a name, a numeric type and an action list are dropped, actions that
 * are not records are dropped, and the list is cut to the 32 macros the mouse can hold, so a
 * value written by another program cannot break the screens or the image.
 */
export function parseStoredMacros(text: string | null): Macro[] | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(value)) return null;
  const macros: Macro[] = [];
  for (const entry of value) {
    if (!isObject(entry) || typeof entry.name !== 'string' || typeof entry.type !== 'number' || !Array.isArray(entry.actions)) {
      console.warn('[initMacro] dropping a stored macro of unknown shape', entry);
      continue;
    }
    macros.push({ ...entry, actions: entry.actions.filter(isAction) } as Macro);
    if (macros.length === MAX_MACROS) break;
  }
  if (value.length > macros.length) console.warn(`[initMacro] kept ${macros.length} of ${value.length} stored macros`);
  return macros;
}
