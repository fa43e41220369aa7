import { onDeviceGone } from '../hid/HidRegistry';
import { HidDeviceHandle, type AnswerTest } from '../hid/HidDeviceHandle';
import { answerTestFor } from './answers';

/** Every configuration command travels as one output report of this size, report id first. */
export const FRAME_SIZE = 64;

/**
 * A send that never settles would stall the address's queue for good (a device
 * gone in the middle of a write); past this bound the queue goes on and the write
 * counts as not taken, until its send settles after all (`CommandOutcome.late`).
 */
export const WRITE_TIMEOUT_MS = 2000;

export type Answer = number[];

/** What became of one command: whether its frame reached the device, and its answer (empty when none came). */
export interface CommandOutcome {
  sent: boolean;
  answer: Answer;
  /**
   * Only for a send still unsettled at the bound: its final word, true when it landed after
   * all, false when it was refused. Never settles for a send that never does.
   */
  late?: Promise<boolean>;
}

export interface CommandOptions {
  /** Which report is the answer; by default the configuration reports' answer rule. */
  accept?: AnswerTest;
  /** Called as the frame goes out, so that a bound on what follows starts then and not when it was queued. */
  onSent?: () => void;
}

export interface QueueEntry {
  res: (outcome: CommandOutcome) => void;
  rej: (error: unknown) => void;
  args: ['get', ArrayLike<number>];
  options?: CommandOptions;
}

export interface CommandQueueRecord {
  isFlushing: boolean;
  commandQueue: QueueEntry[];
  /** Holders that keep the queue from starting its next command (the firmware update). */
  holds: number;
  /** Flush loops waiting for the last hold to be released. */
  resumers: (() => void)[];
}

/** One handle and one queue per address, shared by every transport of it for the life of the loaded UI. */
export const hidByAddress = new Map<string, { hid: HidDeviceHandle }>();
export const commandQueues = new Map<string, CommandQueueRecord>();

const NOT_SENT: CommandOutcome = Object.freeze({ sent: false, answer: [] }) as CommandOutcome;

function queueRecordOf(address: string): CommandQueueRecord {
  let record = commandQueues.get(address);
  if (!record) {
    record = { isFlushing: false, commandQueue: [], holds: 0, resumers: [] };
    commandQueues.set(address, record);
  }
  return record;
}

/** An unplugged device's queued commands fail at once; its handle and queue are let go. */
onDeviceGone((address) => {
  hidByAddress.delete(address);
  const record = commandQueues.get(address);
  commandQueues.delete(address);
  if (!record) return;
  for (const entry of record.commandQueue.splice(0)) entry.res({ sent: false, answer: [] });
});

export class CommandTransport {
  readonly address: string;
  /** Kept here too, so that a transport of an unplugged device still fails its writes honestly. */
  private readonly hid: HidDeviceHandle;

  constructor(address: string) {
    this.address = address;
    let entry = hidByAddress.get(address);
    if (!entry) {
      entry = { hid: new HidDeviceHandle(address) };
      hidByAddress.set(address, entry);
    }
    this.hid = entry.hid;
  }

  getHID(): HidDeviceHandle {
    return this.hid;
  }

  getVendorIdId(): number {
    return this.hid.vendorId;
  }

  getProductId(): number {
    return this.hid.productId;
  }

  get commandQueueWrapper(): CommandQueueRecord {
    return queueRecordOf(this.address);
  }

  /** Queues one command; resolves with its outcome once every earlier command of the address is done. */
  sendCommand(bytes: ArrayLike<number> = [], options?: CommandOptions): Promise<CommandOutcome> {
    const queue = this.commandQueueWrapper;
    const outcome = new Promise<CommandOutcome>((res, rej) => queue.commandQueue.push({ res, rej, args: ['get', bytes], options }));
    if (!queue.isFlushing) void this.flushQueue();
    return outcome;
  }

  /** Queues one command; resolves with its answer (an empty list when none came or nothing was sent). */
  sendDeviceData(bytes: ArrayLike<number> = [], options?: CommandOptions): Promise<Answer> {
    return this.sendCommand(bytes, options).then((outcome) => outcome.answer);
  }

  getDeviceData(bytes: ArrayLike<number> = [], options?: CommandOptions): Promise<Answer> {
    return this.sendDeviceData(bytes, options);
  }

  async flushQueue(): Promise<void> {
    const queue = this.commandQueueWrapper;
    if (queue.isFlushing) return;
    queue.isFlushing = true;
    try {
      while (queue.commandQueue.length > 0) {
        while (queue.holds > 0) await new Promise<void>((resume) => queue.resumers.push(resume));
        const entry = queue.commandQueue.shift();
        if (!entry) break;
        try {
          entry.res(await this.carryOut(entry.args[1], entry.options));
        } catch (error) {
          entry.rej(error);
        }
      }
    } finally {
      queue.isFlushing = false;
    }
  }

  /**
   * Frame, write, answer. The answer may arrive while the write is still settling (a fast
   * mouse), so the reports are marked before the write. A write that fails is not read for.
   */
  async carryOut(bytes: ArrayLike<number> = [], options: CommandOptions = {}): Promise<CommandOutcome> {
    const frame = new Uint8Array(FRAME_SIZE);
    frame.set(Array.from(bytes).slice(0, FRAME_SIZE));
    const hid = this.hid;
    const since = hid.markReports();
    let write: Promise<void>;
    try {
      options.onSent?.();
      write = hid.hid_write(frame);
      if ((await settleWithin(write, WRITE_TIMEOUT_MS)) === 'pending') {
        console.error('[webhid_write_command] write still unsettled after ' + WRITE_TIMEOUT_MS + ' ms');
        return { sent: false, answer: [], late: write.then(() => true, () => false) };
      }
    } catch (error) {
      console.error('[webhid_write_command] write failed:', error);
      return NOT_SENT;
    }
    const answer = await hid.readAnswer(since, options.accept ?? answerTestFor(frame));
    return { sent: true, answer };
  }

  /** Frame, write, answer; resolves with the answer only. */
  async webhid_write_command(bytes: ArrayLike<number> = []): Promise<Answer> {
    return (await this.carryOut(bytes)).answer;
  }

  webhid_read_command(): Promise<number[]> {
    return this.hid.readP();
  }
}

/** 'settled' when the promise fulfils within `ms`, 'pending' when it has not by then; rejects with it. */
function settleWithin(promise: Promise<unknown>, ms: number): Promise<'settled' | 'pending'> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<'pending'>((resolve) => {
    timer = setTimeout(() => resolve('pending'), ms);
  });
  return Promise.race([promise.then(() => 'settled' as const), expired]).finally(() => clearTimeout(timer));
}

/**
 * Holds the address's queue after the command in flight, for as long as another user of the
 * mouse (the firmware update) owns it: commands queued meanwhile wait, none is lost. The
 * returned function gives the queue back (calling it again does nothing).
 */
export function holdQueue(address: string): () => void {
  const record = queueRecordOf(address);
  record.holds++;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    // The record may have been replaced after an unplug; the hold belongs to the one it was taken on.
    record.holds = Math.max(0, record.holds - 1);
    if (record.holds === 0) for (const resume of record.resumers.splice(0)) resume();
  };
}
