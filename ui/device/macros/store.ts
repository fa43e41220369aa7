/**
 * The macro list of the open device and its persistence under "macro_" + product name.
 * Plain TypeScript; the device provider wraps it for React.
 */
import { MAX_MACROS, macroStorageKey, newMacroTemplate, parseStoredMacros, type Macro, type MacroAction, type MacroType } from './macro';

export type MacroListUpdate = Macro[] | ((old: Macro[]) => Macro[]);

export interface MacroStore {
  /** The current list; a new array after every change. */
  readonly macroList: Macro[];
  setMacroList(update: MacroListUpdate): void;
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

export function createMacroStore(storage: Storage | undefined = globalThis.localStorage): MacroStore {
  let list: Macro[] = [];
  // Nothing is stored before a list was loaded, so a stored list is never overwritten by the
  // empty start value.
  let storageKey: string | null = null;
  const listeners = new Set<() => void>();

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
    for (const listener of [...listeners]) listener();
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
    setMacroList(update) {
      commit(typeof update === 'function' ? update(list) : update);
    },
    initMacro(productName) {
      storageKey = macroStorageKey(productName);
      let stored: string | null = null;
      try {
        stored = storage?.getItem(storageKey) ?? null;
      } catch (error) {
        console.error('[initMacro] could not read the macro list', error);
      }
      const loaded = parseStoredMacros(stored) ?? [];
      // The list of another device (or another way of connecting) must not stay current.
      list = loaded;
      for (const listener of [...listeners]) listener();
      return loaded;
    },
    createMacro(name) {
      if (list.length >= MAX_MACROS) return;
      commit([...list, { ...newMacroTemplate, actions: [], name }]);
    },
    changeMacroAction(index, actions) {
      change(index, (macro) => ({ ...macro, actions }));
    },
    changeMacroName(index, name) {
      change(index, (macro) => ({ ...macro, name }));
    },
    changeMacroType(index, type) {
      return change(index, (macro) => ({ ...macro, type }));
    },
    changeMacro(index, macro) {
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
