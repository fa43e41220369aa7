/**
 * The mouse's macro memory: 2048 bytes per slot, filled by 0x0D packets and
 * taken over by the 0x10 commit. Each packet is checked as the firmware would:
 * its length, its sum, and that it continues where the previous one ended.
 */

export const SLOT_SIZE = 2048;
export const MAX_PIECE = 56;

export const MacroStatus = {
  OK: 0x00,
  BAD_LENGTH: 0x01,
  BAD_SUM: 0x02,
  NOT_CONSECUTIVE: 0x03,
  BAD_HEADER: 0x04,
  OVERFLOW: 0x05,
  BAD_COMMIT: 0x07,
} as const;
export type MacroStatus = (typeof MacroStatus)[keyof typeof MacroStatus];

export interface MacroPacketRecord {
  address: number;
  length: number;
  status: MacroStatus;
}

const COMMIT_TAIL = [0xa5, 0x22, 0x00, 0x00, 0x00, 0x05];

export class MacroMemory {
  /** Committed images by slot, as written (their length is what the packets covered). */
  readonly slots = new Map<number, number[]>();
  /** Every packet seen, with the verdict; tests read the errors from here. */
  readonly packets: MacroPacketRecord[] = [];
  commits = 0;
  private pending: { slot: number; bytes: number[]; next: number } | null = null;

  /** data: the report data of a 0x0D command (offset 0 = 0x0D). */
  writePacket(data: ArrayLike<number>): MacroStatus {
    // Data offsets: 0 command, 1 zero, 2 sum, 3 length, 4-5 address (LE), 6 zero, 7.. the piece.
    const len = data[3];
    const address = data[4] | (data[5] << 8);
    const status = this.check(data, len, address);
    this.packets.push({ address, length: len, status });
    if (status !== MacroStatus.OK) return status;
    if (address % SLOT_SIZE === 0) this.pending = { slot: address / SLOT_SIZE, bytes: [], next: address };
    const pending = this.pending!;
    for (let i = 0; i < len; i++) pending.bytes.push(data[7 + i]);
    pending.next = address + len;
    return status;
  }

  private check(data: ArrayLike<number>, len: number, address: number): MacroStatus {
    if (data[1] !== 0x00 || data[6] !== 0x00) return MacroStatus.BAD_HEADER;
    if (!(len >= 1 && len <= MAX_PIECE)) return MacroStatus.BAD_LENGTH;
    let sum = 0;
    for (let i = 3; i < 7 + len; i++) sum += data[i];
    if ((sum & 0xff) !== data[2]) return MacroStatus.BAD_SUM;
    const startsImage = address % SLOT_SIZE === 0;
    if (!startsImage && (!this.pending || this.pending.next !== address)) return MacroStatus.NOT_CONSECUTIVE;
    if ((address % SLOT_SIZE) + len > SLOT_SIZE) return MacroStatus.OVERFLOW;
    return MacroStatus.OK;
  }

  /** data: the report data of a 0x10 command. */
  commit(data: ArrayLike<number>): MacroStatus {
    if (COMMIT_TAIL.some((b, i) => data[1 + i] !== b)) return MacroStatus.BAD_COMMIT;
    this.commits++;
    if (this.pending) this.slots.set(this.pending.slot, this.pending.bytes);
    this.pending = null;
    return MacroStatus.OK;
  }

  image(slot = 0): number[] | undefined {
    return this.slots.get(slot);
  }

  /** Packets that the memory refused. */
  get rejected(): MacroPacketRecord[] {
    return this.packets.filter((p) => p.status !== MacroStatus.OK);
  }
}

export interface DecodedMacroEvent {
  delay: number;
  /** 1 modifier key, 2 other key, 3 mouse button. */
  kind: number;
  press: boolean;
  last: boolean;
  code: number;
}

export interface DecodedMacro {
  /** Position in the list (offset-table entry). */
  index: number;
  offset: number;
  events: DecodedMacroEvent[];
}

/** Reads an image back: the macros whose table entry is set, with their events up to the last-marked one. */
export function decodeMacroImage(image: ArrayLike<number>): DecodedMacro[] {
  const macros: DecodedMacro[] = [];
  for (let index = 0; index < 32; index++) {
    const offset = image[2 * index] | (image[2 * index + 1] << 8);
    if (offset === 0) continue;
    const events: DecodedMacroEvent[] = [];
    if (offset !== 64) {
      for (let at = offset; at + 3 < image.length; at += 4) {
        const flags = image[at + 2];
        const event = {
          delay: image[at] | (image[at + 1] << 8),
          kind: flags & 0x3f,
          press: (flags & 0x40) !== 0,
          last: (flags & 0x80) !== 0,
          code: image[at + 3],
        };
        events.push(event);
        if (event.last) break;
      }
    }
    macros.push({ index, offset, events });
  }
  return macros;
}
