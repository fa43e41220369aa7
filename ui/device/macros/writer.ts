/**
 * Writes a macro image to the mouse: one packet per 56-byte piece, each answered (or timed
 * out) before the next is queued, then the commit. Images for one device are written one
 * at a time, so two quick saves never interleave their packets.
 */
import { macroCommitFrame, macroImageFrames } from '../commands/frames';
import { buildMacroImage } from './image';
import type { Macro } from './macro';

/** What the writer needs of a command transport. */
export interface MacroCommandSender {
  /** The device's registry address; images are serialised per address. */
  readonly address: string;
  /** Queues one frame; resolves with the answer, an empty list when none came in time. */
  sendDeviceData(bytes: number[]): Promise<ArrayLike<number>>;
}

export interface MacroWriteResult {
  /** Write packets sent, the commit not counted. */
  packets: number;
}

/** Some packets, or the commit, got no answer from the mouse. */
export class MacroWriteError extends Error {
  constructor(
    readonly unansweredPackets: number[],
    readonly commitAnswered: boolean,
    readonly packets: number,
  ) {
    const parts: string[] = [];
    if (unansweredPackets.length > 0) parts.push(`${unansweredPackets.length} of ${packets} image packets`);
    if (!commitAnswered) parts.push('the commit');
    super(`The mouse did not answer ${parts.join(' and ')}; its macros may not match the saved list.`);
    this.name = 'MacroWriteError';
  }
}

const imageWrites = new Map<string, Promise<unknown>>();

/**
 * Builds the image of `macros` now (a list that cannot be imaged rejects at once, sending
 * nothing) and writes it after any image still being written to the same device. Every
 * packet and the commit are sent even when one goes unanswered; the promise then rejects
 * with a `MacroWriteError`.
 */
export function writeMacroImage(sender: MacroCommandSender, macros: readonly Macro[], slot = 0): Promise<MacroWriteResult> {
  let packets: number[][];
  try {
    packets = macroImageFrames(buildMacroImage(macros, slot), slot);
  } catch (error) {
    return Promise.reject(error);
  }
  const previous = imageWrites.get(sender.address) ?? Promise.resolve();
  const write = previous.then(() => sendImage(sender, packets));
  const settled = write.catch(() => undefined);
  imageWrites.set(sender.address, settled);
  // Forget finished chains so the map does not keep every device ever written.
  void settled.then(() => {
    if (imageWrites.get(sender.address) === settled) imageWrites.delete(sender.address);
  });
  return write;
}

async function sendImage(sender: MacroCommandSender, packets: number[][]): Promise<MacroWriteResult> {
  const unanswered: number[] = [];
  for (let k = 0; k < packets.length; k++) {
    const answer = await sender.sendDeviceData(packets[k]);
    if (answer.length === 0) unanswered.push(k);
  }
  const commit = await sender.sendDeviceData(macroCommitFrame());
  if (unanswered.length > 0 || commit.length === 0) {
    throw new MacroWriteError(unanswered, commit.length > 0, packets.length);
  }
  return { packets: packets.length };
}
