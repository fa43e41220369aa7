/**
 * The one rule by which a change the user makes ends up on the screen, in the stores and on the
 * mouse. A change is shown and stored at once, then written to the mouse in one or more frames,
 * each sent only after the mouse took the one before. The mouse takes the whole change or none
 * of it:
 * - every frame taken: the change stands;
 * - a frame refused: the frames taken before it are put back on the mouse, and the change is
 *   given back on the screen and in the stores;
 * - a frame whose send has not settled by the transport's bound: the change is given back (the
 *   user is told it was not taken), and the frame's late word is the final one. Landed: the rest
 *   of the change goes out and, once the mouse took it all, the change is shown and stored again
 *   and `onLanded` is told; refused: the frames taken before it are put back.
 * Something newer shown meanwhile is never overwritten: a late word then only puts back on the
 * mouse what it landed there and nothing newer has replaced. Once the page that made the change
 * is gone, its late word sends nothing more (neither the rest nor a put-back would be known to
 * the page shown now, which read the mouse for itself): only a change that landed whole is
 * stored again.
 */
import type { WriteResult } from '../commands/MouseDevice';

/** One frame of a change. */
export interface WriteStep {
  send(): Promise<WriteResult>;
  /**
   * Gives the mouse back what it held before this frame, after a later frame of the change was
   * refused; undefined when there is nothing to give back (or a newer write replaced it).
   */
  putBack?(): Promise<WriteResult> | undefined;
}

/** One thing a change shows or stores, with its value before and after the change. */
export interface ChangedPart<T = unknown> {
  read(): T;
  show(value: T): void;
  /** How the change itself first shows its value, when that differs from `show` (default: `show`). */
  showFirst?(value: T): void;
  before: T;
  after: T;
  /** Whether two values are the same; identity unless given. */
  same?(a: T, b: T): boolean;
}

/** A change that is shown: it can be given back, and shown again if nothing newer came. */
export interface ShownChange {
  /** Gives back each part that still shows the change. */
  undo(): void;
  /** Every part still shows what `undo` gave back: nothing newer came. */
  isUndone(): boolean;
  /** Shows the change again in each part that still shows what `undo` gave back. */
  redo(): void;
  /** Whether the page that made the change is still shown, so its late word may write to the mouse. */
  pageShown(): boolean;
}

export const TAKEN: WriteResult = Object.freeze({ sent: true });
export const NOT_TAKEN: WriteResult = Object.freeze({ sent: false });

/** Shows every part's new value and hands back the change. */
export function showChange(parts: ChangedPart[], pageShown: () => boolean = () => true): ShownChange {
  const shows = (part: ChangedPart, value: unknown) => (part.same ?? Object.is)(part.read(), value);
  for (const part of parts) if (!shows(part, part.after)) (part.showFirst ?? part.show)(part.after);
  return {
    undo: () => parts.forEach((part) => shows(part, part.after) && part.show(part.before)),
    isUndone: () => parts.every((part) => shows(part, part.before)),
    redo: () => parts.forEach((part) => shows(part, part.before) && part.show(part.after)),
    pageShown,
  };
}

type Sent = { taken: true } | { taken: false; at: number; late?: Promise<boolean> };

/** Sends the frames from `from` on, each after the one before was taken. */
async function sendInOrder(steps: readonly WriteStep[], from: number, what: string): Promise<Sent> {
  for (let at = from; at < steps.length; at++) {
    const result = await steps[at].send().catch((error: unknown): WriteResult => {
      console.error(`[${what}]`, error);
      return NOT_TAKEN;
    });
    if (!result.sent) return { taken: false, at, late: result.late };
  }
  return { taken: true };
}

/** Puts back, newest first, what the given frames changed on the mouse. */
async function putBack(steps: readonly WriteStep[], what: string): Promise<void> {
  for (const step of [...steps].reverse()) {
    const back = step.putBack?.();
    if (back && !(await back.catch(() => NOT_TAKEN)).sent) console.error(`[${what}] the mouse did not take back what it held before`);
  }
}

/**
 * Writes a shown change by the rule above. Resolves true when the mouse took all of it in
 * time, false otherwise (the change is then given back, until a late word says otherwise).
 */
export async function settleWrite(steps: readonly WriteStep[], change: ShownChange, what: string, onLanded?: () => void): Promise<boolean> {
  const sent = await sendInOrder(steps, 0, what);
  if (sent.taken) return true;
  if (!sent.late) await putBack(steps.slice(0, sent.at), what);
  change.undo();
  if (sent.late) void followLateWord(steps, sent.at, sent.late, change, what, onLanded);
  return false;
}

async function followLateWord(
  steps: readonly WriteStep[],
  at: number,
  late: Promise<boolean>,
  change: ShownChange,
  what: string,
  onLanded?: () => void,
): Promise<void> {
  const landed = await late;
  if (!change.pageShown()) {
    // Nothing more goes to the mouse behind the page shown now; a change that landed whole is stored.
    if (landed && at + 1 === steps.length && change.isUndone()) {
      change.redo();
      onLanded?.();
    }
    return;
  }
  if (!landed) return putBack(steps.slice(0, at), what);
  if (!change.isUndone()) return putBack(steps.slice(0, at + 1), what);
  const rest = await sendInOrder(steps, at + 1, what);
  if (rest.taken) {
    // Something newer came while the rest went out: what nothing newer replaced is put back.
    if (!change.isUndone()) return putBack(steps, what);
    change.redo();
    onLanded?.();
  } else if (rest.late) {
    return followLateWord(steps, rest.at, rest.late, change, what, onLanded);
  } else {
    return putBack(steps.slice(0, rest.at), what);
  }
}
