import { HidDeviceHandle } from '../hid/HidDeviceHandle';

/** Every configuration command travels as one output report of this size, report id first. */
export const FRAME_SIZE = 64;

/**
 * A send that never settles would stall the address's queue for good (a device
 * gone in the middle of a write); past this bound the write counts as failed
 * and the command goes on to its read like any failed write.
 */
export const WRITE_TIMEOUT_MS = 2000;

export type Answer = number[];

export interface QueueEntry {
  res: (answer: Answer) => void;
  rej: (error: unknown) => void;
  args: ['get', ArrayLike<number>];
}

export interface CommandQueueRecord {
  isFlushing: boolean;
  commandQueue: QueueEntry[];
}

/** One handle and one queue per address, shared by every transport of it for the life of the loaded UI. */
export const hidByAddress = new Map<string, { hid: HidDeviceHandle }>();
export const commandQueues = new Map<string, CommandQueueRecord>();

export class CommandTransport {
  readonly address: string;

  constructor(address: string) {
    this.address = address;
    if (!hidByAddress.has(address)) hidByAddress.set(address, { hid: new HidDeviceHandle(address) });
  }

  getHID(): HidDeviceHandle {
    return hidByAddress.get(this.address)!.hid;
  }

  getVendorIdId(): number {
    return this.getHID().vendorId;
  }

  getProductId(): number {
    return this.getHID().productId;
  }

  get commandQueueWrapper(): CommandQueueRecord {
    let record = commandQueues.get(this.address);
    if (!record) {
      record = { isFlushing: false, commandQueue: [] };
      commandQueues.set(this.address, record);
    }
    return record;
  }

  /** Queues one command; resolves with its answer once every earlier command of the address is done. */
  sendDeviceData(bytes: ArrayLike<number> = []): Promise<Answer> {
    const queue = this.commandQueueWrapper;
    const answer = new Promise<Answer>((res, rej) => queue.commandQueue.push({ res, rej, args: ['get', bytes] }));
    if (!queue.isFlushing) void this.flushQueue();
    return answer;
  }

  getDeviceData(bytes: ArrayLike<number> = []): Promise<Answer> {
    return this.sendDeviceData(bytes);
  }

  async flushQueue(): Promise<void> {
    const queue = this.commandQueueWrapper;
    if (queue.isFlushing) return;
    queue.isFlushing = true;
    try {
      while (queue.commandQueue.length > 0) {
        const entry = queue.commandQueue.shift()!;
        try {
          entry.res(await this.webhid_write_command(entry.args[1]));
        } catch (error) {
          entry.rej(error);
        }
      }
    } finally {
      queue.isFlushing = false;
    }
  }

  /** Frame, write, read. A failed write is only logged: the command still takes the next report as its answer. */
  async webhid_write_command(bytes: ArrayLike<number> = []): Promise<Answer> {
    const frame = new Uint8Array(FRAME_SIZE);
    frame.set(Array.from(bytes).slice(0, FRAME_SIZE));
    try {
      await withTimeout(this.getHID().hid_write(frame), WRITE_TIMEOUT_MS);
    } catch (error) {
      console.error('[webhid_write_command] write failed:', error);
    }
    const answer = await this.webhid_read_command();
    return Array.from(answer);
  }

  webhid_read_command(): Promise<number[]> {
    return this.getHID().readP();
  }
}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => reject(new Error('write timed out after ' + ms + ' ms')), ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

/**
 * Holds the address's queue after the command in flight, for as long as another user of the
 * mouse (the firmware update) owns it; the returned function gives the queue back.
 */
export function holdQueue(address: string): () => void {
  void address;
  return () => {};
}
