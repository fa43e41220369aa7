export * from './bytes';
export * from './answers';
export { CommandTransport, holdQueue, hidByAddress, commandQueues, FRAME_SIZE, WRITE_TIMEOUT_MS } from './CommandTransport';
export type { Answer, QueueEntry, CommandQueueRecord, CommandOutcome, CommandOptions } from './CommandTransport';
