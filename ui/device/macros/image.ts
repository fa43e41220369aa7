/**
 * The macro memory image: one offset table for up to 32 macros, an empty record, and the
 * 4-byte events of every macro. The mouse keeps one image for all macros; it is rebuilt
 * from the whole list on every save.
 */
import { webCodeToUsage } from '../tables/keyboardCodes';
import { MACRO_SLOT_SIZE } from '../commands/frames';
import { MAX_MACROS, MacroActionType, type Macro } from './macro';

export interface MacroEvent {
  /** HID keyboard usage for keys, the button bit for mouse buttons. */
  code: number;
  /** "keydown", "keyup", "mousedown" or "mouseup". */
  action: string;
  /** Milliseconds to wait after this event. */
  delay: number;
}

export const MACRO_TABLE_BYTES = 64;
export const EMPTY_RECORD_OFFSET = 64;
export const FIRST_EVENT_OFFSET = 68;
export const EMPTY_RECORD = [0x00, 0x00, 0x80, 0x00] as const;
const U16_MAX = 0xffff;
/** The longest wait the mouse's 16-bit delay field holds after one event, in ms. */
export const MAX_EVENT_DELAY = U16_MAX;

export const MacroEventKind = { Modifier: 1, Key: 2, Mouse: 3 } as const;

/** Browser button number -> the mouse-button bit (the same bits as binding type 32). */
const buttonBits: Record<string, number> = { '0': 0x01, '1': 0x04, '2': 0x02, '3': 0x08, '4': 0x10 };

export function mouseButtonBit(webCode: unknown): number {
  return buttonBits[String(webCode)] ?? 0x01;
}

/** Why an image cannot be built; `code` lets a screen choose its message. */
export class MacroImageError extends Error {
  constructor(
    readonly code: 'tooManyMacros' | 'delayTooLong' | 'imageTooLarge' | 'badSlot' | 'invalidList',
    message: string,
  ) {
    super(message);
    this.name = 'MacroImageError';
  }
}

/** Folds a macro's actions into events: delays go onto the event before them. */
export function buildMacroEvents(macro: Macro): MacroEvent[] {
  const events: MacroEvent[] = [];
  for (const action of macro.actions) {
    if (action.type === MacroActionType.Key) {
      const usage = typeof action.webCode === 'string' ? webCodeToUsage(action.webCode) : undefined;
      events.push({ code: usage ?? 0, action: action.action, delay: 0 });
    } else if (action.type === MacroActionType.Mouse) {
      events.push({ code: mouseButtonBit(action.webCode), action: action.action, delay: 0 });
    } else if (action.type === MacroActionType.Delay) {
      const last = events[events.length - 1];
      // A delay before the first event has nothing to wait after.
      if (last) last.delay += Number(action.delay) || 10;
    }
  }
  return events;
}

/** True when some event of the macro would wait longer than its delay field holds (or less than nothing). */
export function exceedsEventDelay(macro: Macro): boolean {
  return buildMacroEvents(macro).some((event) => {
    const delay = Math.trunc(event.delay) || 2;
    return !(delay >= 0 && delay <= MAX_EVENT_DELAY);
  });
}

function eventKind(event: MacroEvent): number {
  if (event.code >= 224) return MacroEventKind.Modifier;
  if (event.action === 'mousedown' || event.action === 'mouseup') return MacroEventKind.Mouse;
  return MacroEventKind.Key;
}

/** The 4 bytes of one event: delay (u16 LE, 0 written as 2), flags, code. */
export function encodeMacroEvent(event: MacroEvent, last: boolean, macroName = ''): number[] {
  const delay = Math.trunc(event.delay) || 2;
  if (!(delay >= 0 && delay <= U16_MAX)) {
    throw new MacroImageError(
      'delayTooLong',
      `Macro "${macroName}": a delay of ${event.delay} ms does not fit (0 to ${U16_MAX} ms).`,
    );
  }
  const kind = eventKind(event);
  const press = event.action === 'keydown' || event.action === 'mousedown' ? 1 : 0;
  const flags = kind | (press << 6) | ((last ? 1 : 0) << 7);
  const code = kind === MacroEventKind.Modifier ? 1 << (event.code & 15) : event.code;
  return [delay & 0xff, delay >> 8, flags, code & 0xff];
}

/** The largest image that slot `slot` can address with 16-bit addresses. */
export function maxImageBytes(slot: number): number {
  return U16_MAX + 1 - MACRO_SLOT_SIZE * slot;
}

/**
 * Builds the image of the whole list. Refuses, instead of wrapping, a list the offset table
 * cannot hold, a delay beyond the 16-bit field and an image beyond the 16-bit addresses.
 */
export function buildMacroImage(macros: readonly Macro[], slot = 0): Uint8Array {
  if (!Number.isInteger(slot) || slot < 0 || maxImageBytes(slot) < FIRST_EVENT_OFFSET) {
    throw new MacroImageError('badSlot', `Macro slot ${slot} is outside the macro memory.`);
  }
  if (macros.length > MAX_MACROS) {
    throw new MacroImageError('tooManyMacros', `${macros.length} macros do not fit; the mouse holds at most ${MAX_MACROS}.`);
  }
  const eventsPerMacro = macros.map(buildMacroEvents);
  const totalEvents = eventsPerMacro.reduce((sum, events) => sum + events.length, 0);
  const length = FIRST_EVENT_OFFSET + 4 * totalEvents;
  if (length > maxImageBytes(slot)) {
    throw new MacroImageError(
      'imageTooLarge',
      `The macros need ${length} bytes of macro memory; at most ${maxImageBytes(slot)} can be written.`,
    );
  }

  const image = new Uint8Array(length);
  let eventBytes = 0;
  eventsPerMacro.forEach((events, i) => {
    const entry = events.length > 0 ? FIRST_EVENT_OFFSET + eventBytes : EMPTY_RECORD_OFFSET;
    image[2 * i] = entry & 0xff;
    image[2 * i + 1] = entry >> 8;
    eventBytes += 4 * events.length;
  });
  image.set(EMPTY_RECORD, EMPTY_RECORD_OFFSET);
  let at = FIRST_EVENT_OFFSET;
  eventsPerMacro.forEach((events, i) => {
    events.forEach((event, j) => {
      image.set(encodeMacroEvent(event, j === events.length - 1, macros[i].name), at);
      at += 4;
    });
  });
  return image;
}

/** One event as read back from an image. */
export interface DecodedMacroEvent {
  delay: number;
  kind: number;
  press: boolean;
  code: number;
}

/**
 * Reads an image back into the events of each table entry (for tests and diagnostics; the UI
 * never reads the mouse's memory). Entries stop at the first empty table slot.
 */
export function decodeMacroImage(image: ArrayLike<number>): DecodedMacroEvent[][] {
  const macros: DecodedMacroEvent[][] = [];
  for (let i = 0; i < MAX_MACROS; i++) {
    const entry = image[2 * i] | (image[2 * i + 1] << 8);
    if (entry === 0) break;
    const events: DecodedMacroEvent[] = [];
    if (entry !== EMPTY_RECORD_OFFSET) {
      for (let at = entry; at + 3 < image.length; at += 4) {
        const flags = image[at + 2];
        events.push({ delay: image[at] | (image[at + 1] << 8), kind: flags & 0x3f, press: (flags & 0x40) !== 0, code: image[at + 3] });
        if (flags & 0x80) break;
      }
    }
    macros.push(events);
  }
  return macros;
}
