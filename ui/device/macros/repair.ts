/**
 * Stored macros that no list could be saved with: a name outside 1 to 20 characters, or
 * delays the mouse's 16-bit field cannot hold (older recordings were not bounded). Each is
 * fitted on loading, so one such entry never blocks the saves of all the others.
 */
import { MAX_EVENT_DELAY } from './image';
import { MAX_MACRO_NAME_LENGTH, MacroActionType, UNNAMED_MACRO_NAME, type Macro, type MacroAction } from './macro';

/** The first 20 characters of a name (no character split), or the unnamed name for an empty one. */
export function fittedMacroName(name: string): string {
  if (name.length === 0) return UNNAMED_MACRO_NAME;
  let cut = '';
  for (const character of name) {
    if (cut.length + character.length > MAX_MACRO_NAME_LENGTH) break;
    cut += character;
  }
  return cut;
}

/**
 * The delays after each event are cut so that together they stay within what the mouse can
 * wait (a delay of 0 counts 10 ms there); a delay with no room left is dropped. Delays before
 * the first event are left alone: the image drops them anyway.
 */
function fittedActions(actions: MacroAction[]): MacroAction[] {
  const fitted: MacroAction[] = [];
  let waited: number | undefined;
  for (const action of actions) {
    if (action.type !== MacroActionType.Delay) {
      if (action.type === MacroActionType.Key || action.type === MacroActionType.Mouse) waited = 0;
      fitted.push(action);
      continue;
    }
    if (waited === undefined) {
      fitted.push(action);
      continue;
    }
    const asked = Number(action.delay) || 10;
    const room = MAX_EVENT_DELAY - waited;
    if (asked >= 0 && asked <= room) {
      waited += asked;
      fitted.push(action);
    } else if (room >= 1) {
      const delay = Math.max(1, Math.floor(Math.min(asked, room)));
      waited += delay;
      fitted.push({ ...action, delay });
    }
  }
  return fitted;
}

/** The macro as the list can keep and the mouse can play it; the same object when nothing needed fitting. */
export function fitStoredMacro(macro: Macro): Macro {
  const name = fittedMacroName(macro.name);
  const actions = fittedActions(macro.actions);
  const changed = name !== macro.name || actions.length !== macro.actions.length || actions.some((a, i) => a !== macro.actions[i]);
  return changed ? { ...macro, name, actions } : macro;
}
