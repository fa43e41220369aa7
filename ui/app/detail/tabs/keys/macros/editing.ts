/**
 * The macro editor's rules without React: the working copy, the delay fields, the action
 * strip's inserts, removals and moves, and when a working copy may be saved or left.
 */
import { arrayMove } from '@dnd-kit/sortable';
import { v4 as uuidv4 } from 'uuid';
import { exceedsEventDelay } from '@/device/macros/image';
import { MAX_MACRO_NAME_LENGTH, MacroActionType, UNNAMED_MACRO_NAME, macroTypes, type Macro, type MacroAction, type MacroType } from '@/device/macros/macro';

export const MIN_DELAY = 1;
export const MAX_DELAY = 16000;
export const DEFAULT_STANDARD_DELAY = 50;
/** What a delay field stores when it is left empty. */
export const EMPTY_DELAY_VALUE = 50;
/** The name a macro gets when it is renamed to an empty text. */
export const UNNAMED_MACRO = UNNAMED_MACRO_NAME;

/** -1: no type chosen yet (a new macro between its name and type steps). */
export const NO_TYPE = -1;
export type WorkingMacro = Omit<Macro, 'type'> & { type: MacroType | typeof NO_TYPE };

export const newId = (): string => uuidv4();

export function newWorkingMacro(): WorkingMacro {
  return { name: '', type: NO_TYPE, actions: [] };
}

/** A deep copy, so edits in an overlay never reach the stored list before a save. */
export function copyMacro<T extends WorkingMacro>(macro: T): T {
  return { ...macro, actions: macro.actions.map((action) => ({ ...action })) };
}

/** The types a mouse offers, in the screens' order; type 4 needs firmware 2.0.0. */
export function offeredMacroTypes(hasMacroType4: boolean) {
  return macroTypes.filter((entry) => entry.value !== 4 || hasMacroType4);
}

/** Name fields refuse input beyond 20 characters. */
export function acceptNameInput(text: string, previous: string): string {
  return text.length <= MAX_MACRO_NAME_LENGTH ? text : previous;
}

/** The inline rename: an empty text gives the default name. */
export function confirmedName(text: string): string {
  return text.length === 0 ? UNNAMED_MACRO : text;
}

/** The standard-delay field takes a whole number within 1..16000, else keeps its value. */
export function acceptStandardDelay(text: string, previous: number): number {
  if (!/^\s*\d+\s*$/.test(text)) return previous;
  const value = Number(text);
  return value >= MIN_DELAY && value <= MAX_DELAY ? value : previous;
}

/** A delay tile's field while typing: no number leaves it empty, any number is clamped. */
export function typedDelay(text: string): number | '' {
  const value = parseInt(text, 10);
  if (Number.isNaN(value)) return '';
  return Math.min(MAX_DELAY, Math.max(MIN_DELAY, value));
}

/** A delay tile's field when it closes. */
export function storedDelay(field: number | ''): number {
  return field === '' ? EMPTY_DELAY_VALUE : field;
}

export type InsertKind = 'mouse' | 'keyboard' | 'time';

/** The action an insert menu entry adds, waiting for its button, key or delay. */
export function insertedAction(kind: InsertKind, id = newId()): MacroAction {
  if (kind === 'mouse') return { id, type: MacroActionType.Mouse, webCode: '', action: 'mousedown' };
  if (kind === 'keyboard') return { id, type: MacroActionType.Key, webCode: '', action: 'keydown' };
  return { id, type: MacroActionType.Delay, action: 'time', delay: 0 };
}

/** Inserts before or after the tile at `index`. */
export function insertAction(actions: readonly MacroAction[], index: number, side: 'before' | 'after', action: MacroAction): MacroAction[] {
  const at = Math.max(0, Math.min(actions.length, side === 'before' ? index : index + 1));
  return [...actions.slice(0, at), action, ...actions.slice(at)];
}

export function removeAction(actions: readonly MacroAction[], id: string): MacroAction[] {
  return actions.filter((action) => action.id !== id);
}

export function replaceAction(actions: readonly MacroAction[], changed: MacroAction): MacroAction[] {
  return actions.map((action) => (action.id === changed.id ? changed : action));
}

/** A tile dropped on another takes that tile's place; on itself or nowhere nothing moves. */
export function moveAction(actions: readonly MacroAction[], activeId: string, overId: string | undefined): MacroAction[] {
  if (overId === undefined || overId === activeId) return actions as MacroAction[];
  const from = actions.findIndex((action) => action.id === activeId);
  const to = actions.findIndex((action) => action.id === overId);
  if (from < 0 || to < 0) return actions as MacroAction[];
  return arrayMove([...actions], from, to);
}

export const isPress = (action: MacroAction): boolean => action.action === 'keydown' || action.action === 'mousedown';

/** The arrow's click: press becomes release and back. */
export function togglePress(action: MacroAction): MacroAction {
  const key = action.type === MacroActionType.Key;
  const next = isPress(action) ? (key ? 'keyup' : 'mouseup') : key ? 'keydown' : 'mousedown';
  return { ...action, action: next };
}

/** Only a macro with a name and a chosen type can be saved. */
export function canSaveMacro(macro: WorkingMacro): macro is Macro {
  return macro.name.length > 0 && macro.name.length <= MAX_MACRO_NAME_LENGTH && macro.type !== NO_TYPE;
}

/**
 * Why a working copy cannot be saved: the key of the message to show. Delays that add up
 * beyond what the mouse can wait after one action are refused here, before anything is
 * stored or sent, with a message of their own (not the one for a write the mouse missed).
 */
export function saveRefusal(macro: WorkingMacro): 'saveFail' | 'selectMacroType' | 'macroDelayTooLong' | undefined {
  if (macro.name.length === 0) return 'saveFail';
  if (macro.type === NO_TYPE) return 'selectMacroType';
  if (exceedsEventDelay(macro as Macro)) return 'macroDelayTooLong';
  return undefined;
}

export const snapshotOf = (macro: WorkingMacro): string => JSON.stringify(macro);

/**
 * Exit closes at once only when the working copy is what was last saved; before any save,
 * or after a change since the last one, the exit dialog asks.
 */
export function exitNeedsDialog(lastSaved: string | undefined, working: WorkingMacro): boolean {
  return lastSaved === undefined || lastSaved !== snapshotOf(working);
}
