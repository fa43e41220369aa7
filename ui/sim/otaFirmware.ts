import MD5 from 'crypto-js/md5';
import WordArray from 'crypto-js/lib-typedarrays';
import { OTA_IDENTIFICATION } from '../device/firmware/identification';
import type { J7Mouse } from './J7Mouse';

/** Where the simulated mouse can stop answering. */
export type OtaSilentStep = 'none' | 'allInfo' | 'version' | 'update' | 'verdict' | 'done';

/** Knobs that make the update side of the mouse misbehave the ways a real one can. */
export interface OtaKnobs {
  /** The step at which the mouse stops answering ('verdict': of block `silentBlock`). */
  silentAt: OtaSilentStep;
  silentBlock: number;
  /** The UPDATE answer refuses the update. */
  refuse: boolean;
  /** Answers block `block` (0-based, in the order accepted; 'last' = the image's final block) with this status. */
  errorStatus: { code: number; block: number | 'last' } | undefined;
  /** Answers the first `times` sendings of a block with ERR_SEQ. */
  errSeq: { block: number | 'last'; times: number } | undefined;
  /**
   * Sends PAUSE after this many data packets, then CONTINUE after `continueAfterMs` (never when
   * undefined), and resumes at `resumeAt` (default: the interrupted block's start). `okAfterMs`:
   * a stray OK this long after the PAUSE, while still paused.
   */
  pause: { afterDataPackets: number; continueAfterMs?: number; resumeAt?: number; okAfterMs?: number } | undefined;
  /** Raw values for the UPDATE answer instead of the mouse's own. */
  sizes: { startAddress?: number; blockSize?: number; packetSize?: number };
  /** Unplugs the product after this many payloads of an update. */
  unplugAfterPayloads: number | undefined;
  /** Writes in the 64-byte form (report id repeated) are rejected, as by firmware that declares a 63-byte report. */
  rejectLongForm: boolean;
  /** Version the mouse reports after a successful update. */
  newVersion: string;
  /** Time between the final block's OK and DONE. */
  doneDelayMs: number;
  /**
   * The write of the `report`-th output report of the update interface (1-based, counted over
   * the life of the simulation, see `reportsWritten`) settles only after `ms`, when it also
   * reaches the mouse; `ms` null: it never settles and never arrives.
   */
  slowWrite: { report: number; ms: number | null } | undefined;
  /**
   * After DONE the mouse restarts: it is unplugged `afterMs` later and plugged in again
   * `downMs` after that, with fresh device objects (undefined: it stays as it is).
   */
  restart: { afterMs: number; downMs: number } | undefined;
}

export function defaultOtaKnobs(): OtaKnobs {
  return {
    silentAt: 'none',
    silentBlock: 0,
    refuse: false,
    errorStatus: undefined,
    errSeq: undefined,
    pause: undefined,
    sizes: {},
    unplugAfterPayloads: undefined,
    rejectLongForm: false,
    newVersion: '3.1.2',
    doneDelayMs: 5,
    slowWrite: undefined,
    restart: undefined,
  };
}

export const SIM_BLOCK_SIZE = 4096;
export const SIM_PACKET_SIZE = 240;
const REPORT_ID = 0xab;
const STATUS = { OK: 0x00, ERR_SEQ: 0x40, PAUSE: 0xfd, CONTINUE: 0xfe, DONE: 0xff, PROTOCOL: 0x21, HASH: 0x22 };

export interface OtaCommandRecord {
  code: number;
  seq: number | undefined;
  length: number;
}

export interface OtaBlockRecord {
  start: number;
  length: number;
  /** 1 for a first sending, 2 for its resend... */
  sending: number;
  status: number | undefined;
}

interface CurrentBlock {
  start: number;
  length: number;
  received: number;
  seq: number;
  nextSeq: number;
  index: number;
  sending: number;
}

const le32 = (b: number[], at: number) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
const u32 = (v: number) => [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
const s16 = (v: number) => [v & 0xff, (v >> 8) & 0xff];

/** "3.1.2" -> 312: the number the update interface reports as the firmware version. */
export function versionNumber(text: string): number {
  const [major = 0, minor = 0, patch = 0] = text.split('.').map((p) => Number(p) || 0);
  return major * 100 + minor * 10 + patch;
}

/**
 * The firmware-update side of the simulated mouse: reassembles payloads from the 0xAB
 * reports by the lengths its own protocol gives them, checks their numbers and sizes,
 * writes the image into its memory and gives its verdicts. Written apart from the
 * update code it checks.
 */
export class SimOtaFirmware {
  knobs: OtaKnobs = defaultOtaKnobs();
  /** Every payload of the current attempt, in order. */
  commands: OtaCommandRecord[] = [];
  blocks: OtaBlockRecord[] = [];
  /** Reports taken, by form: 64 bytes with the report id repeated, or 63 without. */
  reports = { long: 0, short: 0 };
  /** Payloads whose number broke the count, or whose size did not fit the protocol. */
  seqErrors: string[] = [];
  protocolErrors: string[] = [];
  /** The MD5 prefix that the UPDATE request carried. */
  hash: number[] = [];
  completedUpdates = 0;

  /** Writes to the update interface so far, over the life of the simulation (`knobs.slowWrite` counts them). */
  reportsWritten = 0;

  private pending: number[] = [];
  private memory = new Uint8Array(0);
  private written = 0;
  private expectedSeq: number | undefined;
  private block: CurrentBlock | undefined;
  private nextStart = 0;
  private acceptedBlocks = 0;
  private dataPackets = 0;
  private payloadCount = 0;
  private paused = false;
  private lastForm: 'long' | 'short' = 'long';
  private announced = { startAddress: 0, blockSize: SIM_BLOCK_SIZE, packetSize: SIM_PACKET_SIZE };

  constructor(
    private readonly mouse: J7Mouse,
    private readonly send: (data: number[]) => void,
    private readonly unplug: () => void,
    private readonly plug: () => void = () => {},
  ) {}

  /** How long the write now starting takes to settle (see `knobs.slowWrite`). */
  writeDelay(): number | null | undefined {
    this.reportsWritten++;
    const slow = this.knobs.slowWrite;
    return slow && slow.report === this.reportsWritten ? slow.ms : undefined;
  }

  /** The image as reassembled so far (up to the size its header names, once known). */
  image(): Uint8Array {
    const size = this.imageSize() ?? this.written;
    return this.memory.slice(0, size);
  }

  /** Number of payloads of the current attempt. */
  get payloads(): number {
    return this.payloadCount;
  }

  /** Sends a status notification of the mouse's own accord (tests of stray or early verdicts). */
  notify(status: number): void {
    this.reply([0x90, 0, status]);
  }

  /** One output report of the update interface. */
  receive(reportId: number, data: number[]): void {
    if (reportId !== REPORT_ID) return;
    let piece: number[];
    if (data.length === 64 && data[0] === REPORT_ID) {
      if (this.knobs.rejectLongForm) throw new Error('report size mismatch');
      this.reports.long++;
      this.lastForm = 'long';
      piece = data.slice(2, 2 + data[1]);
    } else if (data.length === 63) {
      this.reports.short++;
      this.lastForm = 'short';
      piece = data.slice(1, 1 + data[0]);
    } else {
      this.protocolErrors.push(`report of ${data.length} bytes`);
      return;
    }
    if (piece.length === 0 || piece.length > 62) {
      this.protocolErrors.push(`piece length ${piece.length}`);
      return;
    }
    this.pending.push(...piece);
    const expected = this.expectedLength();
    if (expected === undefined) {
      if (piece.length < 62) this.fail(`short payload ${this.hex(this.pending)}`);
      return;
    }
    if (this.pending.length < expected) {
      if (piece.length < 62) this.fail(`payload 0x${this.pending[0].toString(16)} of ${this.pending.length} bytes, expected ${expected}`);
      return;
    }
    if (this.pending.length > expected) {
      this.fail(`payload 0x${this.pending[0].toString(16)} overran: ${this.pending.length} bytes, expected ${expected}`);
      return;
    }
    const payload = this.pending;
    this.pending = [];
    this.handle(payload);
  }

  /** The length the protocol gives the payload that `pending` begins, or undefined while it cannot tell yet. */
  private expectedLength(): number | undefined {
    const p = this.pending;
    switch (p[0]) {
      case OTA_IDENTIFICATION[0]:
        return OTA_IDENTIFICATION.length;
      case 0x92:
        return 10;
      case 0x91:
        if (p.length < 3) return undefined;
        return p[2] === 2 ? 13 : 3;
      case 0xa0: {
        if (p.length < 10) return undefined;
        const length = le32(p, 6);
        return 10 + Math.min(length, this.announced.packetSize - 10);
      }
      case 0x20: {
        const block = this.block;
        if (!block) return 2;
        return 2 + Math.min(block.length - block.received, this.announced.packetSize - 2);
      }
      default:
        return 0;
    }
  }

  private fail(what: string): void {
    this.protocolErrors.push(what);
    this.pending = [];
    this.reply([0x90, 0, STATUS.PROTOCOL]);
  }

  private hex(bytes: number[]): string {
    return bytes.slice(0, 12).map((b) => b.toString(16).padStart(2, '0')).join(' ');
  }

  private reply(payload: number[]): void {
    const data = new Array<number>(63).fill(0);
    data[0] = payload.length;
    payload.forEach((b, i) => (data[1 + i] = b));
    this.send(data);
  }

  private checkSeq(seq: number, allowed = this.expectedSeq): void {
    if (allowed !== undefined && seq !== allowed) this.seqErrors.push(`seq ${seq}, expected ${allowed}`);
    this.expectedSeq = (seq + 1) & 0xff;
  }

  private handle(payload: number[]): void {
    const code = payload[0];
    const identification = payload.length === OTA_IDENTIFICATION.length && OTA_IDENTIFICATION.every((b, i) => payload[i] === b);
    if (code === OTA_IDENTIFICATION[0] && !identification) return this.fail('wrong identification');
    this.commands.push({ code, seq: identification ? undefined : payload[1], length: payload.length });
    if (identification) return this.startAttempt();
    this.payloadCount++;
    if (this.knobs.unplugAfterPayloads !== undefined && this.payloadCount >= this.knobs.unplugAfterPayloads) {
      this.knobs.unplugAfterPayloads = undefined;
      this.unplug();
      return;
    }
    const seq = payload[1];
    switch (code) {
      case 0x92:
        this.checkSeq(seq);
        if (this.knobs.silentAt === 'allInfo') return;
        return this.reply([0x92, seq, 1, 2, ...s16(versionNumber(this.mouse.state.version)), 3, 2, 2, 0, 4, 2, 0, 0, 6, 1, 0]);
      case 0x91:
        this.checkSeq(seq);
        if (payload[2] === 1) {
          if (this.knobs.silentAt === 'version') return;
          return this.reply([0x91, seq, 1, ...s16(versionNumber(this.mouse.state.version))]);
        }
        return this.answerUpdate(payload);
      case 0xa0:
        return this.blockHeader(payload);
      case 0x20:
        return this.dataPacket(payload);
      default:
        return this.fail(`unknown command 0x${code.toString(16)}`);
    }
  }

  private startAttempt(): void {
    this.commands = [{ code: OTA_IDENTIFICATION[0], seq: undefined, length: OTA_IDENTIFICATION.length }];
    this.blocks = [];
    // The identification's own report is the attempt's first.
    this.reports = { long: 0, short: 0, [this.lastForm]: 1 };
    this.seqErrors = [];
    this.protocolErrors = [];
    this.memory = new Uint8Array(0);
    this.written = 0;
    this.expectedSeq = 0;
    this.block = undefined;
    this.nextStart = 0;
    this.acceptedBlocks = 0;
    this.dataPackets = 0;
    this.payloadCount = 0;
    this.paused = false;
  }

  private answerUpdate(payload: number[]): void {
    this.hash = payload.slice(5, 9);
    this.paused = false;
    this.block = undefined;
    const sizes = this.knobs.sizes;
    this.announced = {
      startAddress: sizes.startAddress ?? this.nextStart,
      blockSize: sizes.blockSize ?? SIM_BLOCK_SIZE,
      packetSize: sizes.packetSize ?? SIM_PACKET_SIZE,
    };
    this.nextStart = this.announced.startAddress >>> 0;
    if (this.knobs.silentAt === 'update') return;
    const a = this.announced;
    this.reply([0x91, payload[1], 2, ...u32(a.startAddress), ...u32(a.blockSize), a.packetSize & 0xff, (a.packetSize >> 8) & 0xff, this.knobs.refuse ? 0 : 1]);
  }

  private blockHeader(payload: number[]): void {
    const seq = payload[1];
    const start = le32(payload, 2);
    const length = le32(payload, 6);
    const previous = this.block;
    const resend = previous !== undefined && previous.start === start && previous.received === previous.length;
    this.checkSeq(seq, resend ? previous.seq : this.expectedSeq);
    if (!resend && start !== this.nextStart) this.protocolErrors.push(`block at ${start}, expected ${this.nextStart}`);
    const limit = this.announced.blockSize === 0xffffffff ? Infinity : this.announced.blockSize;
    if (length > limit) this.protocolErrors.push(`block of ${length} bytes, more than ${limit}`);
    this.block = {
      start,
      length,
      received: 0,
      seq,
      nextSeq: (seq + 1) & 0xff,
      index: resend ? previous.index : this.acceptedBlocks,
      sending: resend ? previous.sending + 1 : 1,
    };
    this.store(payload.slice(10));
  }

  private dataPacket(payload: number[]): void {
    const block = this.block;
    if (!block) return;
    this.checkSeq(payload[1]);
    // A packet already on its way when PAUSE went out still took its number; its data is dropped.
    if (this.paused) return;
    this.dataPackets++;
    this.store(payload.slice(2));
    const pause = this.knobs.pause;
    if (pause && this.dataPackets === pause.afterDataPackets && block.received < block.length) {
      this.knobs.pause = undefined;
      this.paused = true;
      this.nextStart = pause.resumeAt ?? block.start;
      this.reply([0x90, 0, STATUS.PAUSE]);
      if (pause.continueAfterMs !== undefined) setTimeout(() => this.reply([0x90, 0, STATUS.CONTINUE]), pause.continueAfterMs);
      if (pause.okAfterMs !== undefined) setTimeout(() => this.reply([0x90, 0, STATUS.OK]), pause.okAfterMs);
    }
  }

  private store(bytes: number[]): void {
    const block = this.block!;
    const at = block.start + block.received;
    if (at + bytes.length > this.memory.length) {
      const grown = new Uint8Array(Math.max(at + bytes.length, this.memory.length * 2));
      grown.set(this.memory);
      this.memory = grown;
    }
    this.memory.set(bytes, at);
    this.written = Math.max(this.written, at + bytes.length);
    block.received += bytes.length;
    if (block.received === block.length) this.verdict(block);
  }

  private imageSize(): number | undefined {
    if (this.written < 8) return undefined;
    return le32(Array.from(this.memory.subarray(0, 8)), 4) + 8;
  }

  private verdict(block: CurrentBlock): void {
    const size = this.imageSize();
    const isLast = size !== undefined && block.start + block.length >= size;
    const matches = (which: number | 'last') => (which === 'last' ? isLast : which === block.index);
    const k = this.knobs;
    let status = STATUS.OK;
    if (k.silentAt === 'verdict' && matches(k.silentBlock)) {
      this.blocks.push({ start: block.start, length: block.length, sending: block.sending, status: undefined });
      return;
    }
    if (k.errSeq && matches(k.errSeq.block) && block.sending <= k.errSeq.times) status = STATUS.ERR_SEQ;
    else if (k.errorStatus && matches(k.errorStatus.block)) status = k.errorStatus.code;
    this.blocks.push({ start: block.start, length: block.length, sending: block.sending, status });
    this.reply([0x90, 0, status]);
    if (status !== STATUS.OK) return;
    this.acceptedBlocks++;
    this.nextStart = block.start + block.length;
    if (isLast) this.finish();
  }

  private finish(): void {
    const image = this.image();
    const word = MD5(WordArray.create(image as unknown as number[])).words[0];
    const digest = [(word >>> 24) & 0xff, (word >>> 16) & 0xff, (word >>> 8) & 0xff, word & 0xff];
    if (digest.some((b, i) => b !== this.hash[i])) {
      this.protocolErrors.push('image hash differs from the UPDATE request');
      this.reply([0x90, 0, STATUS.HASH]);
      return;
    }
    if (this.knobs.silentAt === 'done') return;
    setTimeout(() => {
      this.completedUpdates++;
      // The new firmware answers the configuration interface's version read too.
      this.mouse.state.version = this.knobs.newVersion;
      this.mouse.onStateChange();
      this.reply([0x90, 0, STATUS.DONE]);
      const restart = this.knobs.restart;
      if (restart) {
        setTimeout(() => {
          this.unplug();
          setTimeout(() => this.plug(), restart.downMs);
        }, restart.afterMs);
      }
    }, this.knobs.doneDelayMs);
  }
}
