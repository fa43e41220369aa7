/**
 * Saving, deleting and binding macros with honest outcomes, and the memory of which list
 * each mouse holds. The mouse's image is never read back, so the only way to know what it
 * plays is to remember the last list written to it: a list saved while no mouse was open,
 * a failed write, or a mouse not yet written since the UI loaded all leave its copy stale,
 * and a macro bound then would play whatever sits at that position on the mouse.
 */
import type { MouseKey } from '@/device/commands/types';
import { MacroImageError } from '@/device/macros/image';
import type { Macro } from '@/device/macros/macro';
import type { MacroStore } from '@/device/macros/store';
import { assignBinding, assignRefusal, bindingOfMacro, type AssignOutcome, type NewBinding } from '../assign';
import { KeyBindingType } from '@/device/commands/types';
import { MacroKeysNotTakenError, type KeyEdit } from '@/device/context';

/** The parts of the device controller that macro saves need. */
export interface MacroTarget {
  getState(): { deviceStatus: boolean; connectedMouse?: unknown; deviceName: string; mouseKeys: MouseKey[] };
  readonly macro: Pick<MacroStore, 'macroList'>;
  saveMacros(macros?: Macro[], onLanded?: () => void): Promise<void>;
  deleteMacro(index: number, onLanded?: () => void): Promise<void>;
  applyMouseKeys(edit: KeyEdit, onLanded?: () => void): Promise<boolean>;
}

/**
 * written: the mouse took the list; offline: stored, no mouse open; refused: the list cannot
 * be imaged, nothing changed; failed: the mouse did not take it, the stored list is as before;
 * keysFailed: the mouse took the list but not the keys bound to it.
 */
export type SaveOutcome = 'written' | 'offline' | 'refused' | 'failed' | 'keysFailed';

/** The list is stored and the mouse holds it (the keys may still have missed it). */
export const listKept = (outcome: SaveOutcome): boolean => outcome === 'written' || outcome === 'offline' || outcome === 'keysFailed';

// Product name -> the JSON of the list last written to that mouse. Lives as long as the
// loaded UI, like the device handles, so a route change keeps it.
const heldLists = new Map<string, string>();

const online = (target: MacroTarget): boolean => {
  const state = target.getState();
  return state.deviceStatus && state.connectedMouse !== undefined;
};

/** True when the open mouse is known to hold exactly the current macro list. */
export function mouseHoldsCurrentList(target: MacroTarget): boolean {
  return heldLists.get(target.getState().deviceName) === JSON.stringify(target.macro.macroList);
}

function remember(target: MacroTarget, written: boolean): void {
  const name = target.getState().deviceName;
  if (written) heldLists.set(name, JSON.stringify(target.macro.macroList));
  else heldLists.delete(name);
}

/** Forgets every mouse's list (tests start from a freshly loaded UI). */
export function forgetHeldLists(): void {
  heldLists.clear();
}

/**
 * Makes `next` the macro list and writes it to the open mouse. A list the mouse did not take
 * is given back by the device context (and the bindings' types with it), so what is stored is
 * never a list that the screens claim was saved when it was not. `onLanded` hears of a save
 * told as failed whose keys reached the mouse late, after which the list stands after all.
 */
export async function saveMacroList(target: MacroTarget, next: Macro[], onLanded?: () => void): Promise<SaveOutcome> {
  const wasOnline = online(target);
  try {
    await target.saveMacros(next, landedWith(target, onLanded));
  } catch (error) {
    if (error instanceof MacroImageError) {
      console.warn('[saveMacroList] refused:', error.message);
      return 'refused';
    }
    return failureOutcome(target, error, '[saveMacroList]');
  }
  if (!wasOnline || !online(target)) return 'offline';
  remember(target, true);
  return 'written';
}

/**
 * Deletes macro `index`; the outcome says whether the open mouse took the remaining list
 * ('failed': it did not, and the list is as it has it) and the keys bound to it
 * ('keysFailed': the list is deleted, keys that did not change missed the mouse).
 */
export async function deleteMacroAt(target: MacroTarget, index: number, onLanded?: () => void): Promise<SaveOutcome> {
  const wasOnline = online(target);
  try {
    await target.deleteMacro(index, landedWith(target, onLanded));
  } catch (error) {
    return failureOutcome(target, error, '[deleteMacroAt]');
  }
  if (!wasOnline) return 'offline';
  remember(target, true);
  return 'written';
}

/** A change that landed late: the mouse holds the list shown now. */
const landedWith = (target: MacroTarget, onLanded?: () => void) => () => {
  remember(target, true);
  onLanded?.();
};

function failureOutcome(target: MacroTarget, error: unknown, what: string): SaveOutcome {
  console.error(what, error);
  // The mouse took the image; only keys that did not change missed it.
  if (error instanceof MacroKeysNotTakenError) {
    remember(target, true);
    return 'keysFailed';
  }
  remember(target, false);
  return 'failed';
}

/** Before a button is bound to a macro: the open mouse gets the current list unless it holds it. */
export async function ensureMouseHoldsList(target: MacroTarget): Promise<boolean> {
  if (!online(target) || mouseHoldsCurrentList(target)) return true;
  const outcome = await saveMacroList(target, target.macro.macroList);
  return outcome === 'written' || outcome === 'keysFailed';
}

export type MacroBindOutcome = AssignOutcome | { status: 'imageFailed' };

/**
 * Binds a binding to button `position`; a macro binding first brings the mouse's image up
 * to date, and is not written when that fails (the button would play another macro).
 */
export async function assignWithMacros(target: MacroTarget, position: number, binding: NewBinding): Promise<MacroBindOutcome> {
  const refusal = assignRefusal(position);
  if (refusal) return { status: 'refused', refusal };
  if (position < 0 || !target.getState().mouseKeys[position]) return { status: 'unchanged' };
  if (binding.type === KeyBindingType.MACRO && !(await ensureMouseHoldsList(target))) return { status: 'imageFailed' };
  return assignBinding(target, position, binding);
}

/** The macro list's click: macro `macroIndex` to the selected button (none selected: no change). */
export function bindMacroByClick(target: MacroTarget, selKeyIndex: number, macroIndex: number): Promise<MacroBindOutcome> {
  const macro = target.macro.macroList[macroIndex];
  if (selKeyIndex < 0 || !macro) return Promise.resolve({ status: 'unchanged' });
  return assignWithMacros(target, selKeyIndex, bindingOfMacro(macroIndex, macro));
}

/** The memory of a new-macro overlay's host: the first save appends, later ones replace it. */
export function listWithNewMacro(list: readonly Macro[], macro: Macro, savedBefore: boolean): Macro[] {
  const copy = { ...macro, actions: macro.actions.map((action) => ({ ...action })) };
  if (savedBefore && list.length > 0) return [...list.slice(0, -1), copy];
  return [...list, copy];
}

export function listWithChangedMacro(list: readonly Macro[], index: number, macro: Macro): Macro[] {
  const copy = { ...macro, actions: macro.actions.map((action) => ({ ...action })) };
  return list.map((entry, i) => (i === index ? copy : entry));
}
