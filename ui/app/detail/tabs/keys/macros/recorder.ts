/**
 * The recorder's decisions: which document events become actions, and the delays between
 * them. The strip feeds it the browser's key and mouse events while it records.
 */
import { MAX_EVENT_DELAY } from '@/device/macros/image';
import { MacroActionType, type MacroAction } from '@/device/macros/macro';
import { newId } from './editing';

export type RecordedKind = 'keydown' | 'keyup' | 'mousedown' | 'mouseup';

/** The parts of a key or mouse event the recorder reads. */
export interface RecorderEvent {
  type: string;
  timeStamp: number;
  target?: EventTarget | null;
  code?: string;
  key?: string;
  repeat?: boolean;
  button?: number;
}

/** The delay rule in force for one whole recording. */
export interface RecordingSettings {
  useStandardDelay: boolean;
  standardDelay: number;
}

export interface RecorderState {
  actions: MacroAction[];
  /** Time stamp of the last event taken (the record button's click at first). */
  lastTime: number;
}

/** Marks elements whose clicks are the editor's own, besides buttons and icons. */
export const RECORDER_CONTROL_ATTRIBUTE = 'data-recorder-control';

/**
 * A click on the recorder's controls (any button, any icon, or an element marked as a
 * control) is not part of the macro. The click may land on a child of the button or icon
 * (its label, a path of the icon), so the ancestors count too.
 */
export function isRecorderControl(target: EventTarget | null | undefined): boolean {
  let node = target as (Node & { closest?: (selector: string) => Element | null; parentElement?: Element | null }) | null | undefined;
  if (!node) return false;
  if (typeof node.closest !== 'function') node = node.parentElement ?? null;
  if (!node || typeof node.closest !== 'function') return false;
  return node.closest(`button, svg, [role="button"], [${RECORDER_CONTROL_ATTRIBUTE}]`) !== null;
}

const kinds: Record<string, RecordedKind> = { keydown: 'keydown', keyup: 'keyup', mousedown: 'mousedown', mouseup: 'mouseup' };

/** What an event adds, or undefined for an event the recorder ignores. */
export function recordedInput(event: RecorderEvent): Pick<MacroAction, 'type' | 'webCode' | 'action'> | undefined {
  const kind = kinds[event.type];
  if (!kind) return undefined;
  if (kind === 'keydown' || kind === 'keyup') {
    if (event.repeat) return undefined;
    // Some systems report the right Shift with an empty code.
    const code = event.code === '' && event.key === 'Shift' ? 'ShiftRight' : (event.code ?? '');
    return { type: MacroActionType.Key, webCode: code, action: kind };
  }
  if (isRecorderControl(event.target)) return undefined;
  return { type: MacroActionType.Mouse, webCode: String(event.button ?? 0), action: kind };
}

/**
 * Takes one event: after the first action of the strip, a delay (the standard one, or the
 * measured time in whole milliseconds, at most the 65535 ms the mouse can wait after one
 * action) goes before it. Returns the state unchanged for an ignored event.
 */
export function recordEvent(state: RecorderState, event: RecorderEvent, settings: RecordingSettings, makeId: () => string = newId): RecorderState {
  const input = recordedInput(event);
  if (!input) return state;
  const delay = settings.useStandardDelay ? settings.standardDelay : Math.min(MAX_EVENT_DELAY, Math.trunc(event.timeStamp - state.lastTime));
  const actions = [...state.actions];
  if (actions.length > 0) actions.push({ id: makeId(), type: MacroActionType.Delay, action: '', delay });
  actions.push({ id: makeId(), ...input });
  return { actions, lastTime: event.timeStamp };
}
