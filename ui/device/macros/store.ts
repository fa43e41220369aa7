/**
 * The macro list of the open device and its persistence under "macro_" + product name.
 * Plain TypeScript; the device provider wraps it for React.
 */
import { fitStoredMacro } from './repair';
import { MAX_MACROS, MAX_MACRO_NAME_LENGTH, macroStorageKey, newMacroTemplate, parseStoredMacros, type Macro, type MacroAction, type MacroType } from './macro';

export type MacroListUpdate = Macro[] | ((old: Macro[]) => Macro[]);

export interface MacroStore {
  /** The current list; a new array after every change. */
  readonly macroList: Macro[];
  /** Counts the changes, so a view can tell it missed none. */
  readonly revision: number;
  /** Replaces the list; false (nothing changes, nothing is stored) for more than 32 macros or a name out of bounds. */
  setMacroList(update: MacroListUpdate): boolean;
  /** Loads the list stored for this product name and makes it current. */
  initMacro(productName: string): Macro[];
  createMacro(name: string): void;
  changeMacroAction(index: number, actions: MacroAction[]): void;
  changeMacroName(index: number, name: string): void;
  changeMacroType(index: number, type: MacroType): Macro[];
  changeMacro(index: number, macro: Macro): Macro[];
  checkName(name: string): boolean;
  deleteMacro(index: number): void;
  /** Called after every change of the list. */
  subscribe(listener: () => void): () => void;
}

/** A name the editor can give: 1 to 20 characters. */
export function isValidMacroName(name: unknown): name is string {
  return typeof name === 'string' && name.length >= 1 && name.length <= MAX_MACRO_NAME_LENGTH;
}

/** Why a list cannot be the macro list, or undefined when it can. */
export function macroListProblem(list: unknown): string | undefined {
  if (!Array.isArray(list)) return 'not a list';
  if (list.length > MAX_MACROS) return `${list.length} macros; the mouse holds at most ${MAX_MACROS}`;
  const bad = list.findIndex((macro) => typeof macro !== 'object' || macro === null || !isValidMacroName((macro as Macro).name));
  if (bad >= 0) return `macro ${bad} has no name of 1 to ${MAX_MACRO_NAME_LENGTH} characters`;
  return undefined;
}

export function createMacroStore(storage: Storage | undefined = globalThis.localStorage): MacroStore {
  let list: Macro[] = [];
  // Nothing is stored before a list was loaded, so a stored list is never overwritten by the
  // empty start value.
  let storageKey: string | null = null;
  const listeners = new Set<() => void>();
  let revision = 0;

  function notify() {
    revision++;
    for (const listener of [...listeners]) listener();
  }

  function commit(next: Macro[]): Macro[] {
    list = next;
    if (storageKey !== null) {
      try {
        // The emptied list is stored too, or a deleted last macro would come back.
        storage?.setItem(storageKey, JSON.stringify(next));
      } catch (error) {
        console.error('[macro] could not store the macro list', error);
      }
    }
    notify();
    return next;
  }

  function change(index: number, edit: (macro: Macro) => Macro): Macro[] {
    if (!Number.isInteger(index) || index < 0 || index >= list.length) return [...list];
    return [...commit(list.map((macro, i) => (i === index ? edit(macro) : macro)))];
  }

  return {
    get macroList() {
      return list;
    },
    get revision() {
      return revision;
    },
    setMacroList(update) {
      const next = typeof update === 'function' ? update(list) : update;
      const problem = macroListProblem(next);
      if (problem) {
        console.warn('[setMacroList] refused:', problem);
        return false;
      }
      commit(next);
      return true;
    },
    initMacro(productName) {
      storageKey = macroStorageKey(productName);
      let stored: string | null = null;
      try {
        stored = storage?.getItem(storageKey) ?? null;
      } catch (error) {
        console.error('[initMacro] could not read the macro list', error);
      }
      // A stored entry that no list could be saved with is fitted, so it cannot block the others.
      const loaded = (parseStoredMacros(stored) ?? []).map(fitStoredMacro);
      // The list of another device (or another way of connecting) must not stay current.
      list = loaded;
      notify();
      return loaded;
    },
    createMacro(name) {
      if (list.length >= MAX_MACROS || !isValidMacroName(name)) return;
      commit([...list, { ...newMacroTemplate, actions: [], name }]);
    },
    changeMacroAction(index, actions) {
      change(index, (macro) => ({ ...macro, actions }));
    },
    changeMacroName(index, name) {
      if (!isValidMacroName(name)) return;
      change(index, (macro) => ({ ...macro, name }));
    },
    changeMacroType(index, type) {
      return change(index, (macro) => ({ ...macro, type }));
    },
    changeMacro(index, macro) {
      if (!isValidMacroName(macro?.name)) return [...list];
      return change(index, () => ({ ...macro }));
    },
    checkName(name) {
      return list.some((macro) => macro.name === name);
    },
    deleteMacro(index) {
      if (!Number.isInteger(index) || index < 0 || index >= list.length) return;
      commit(list.filter((_, i) => i !== index));
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
