export * from './bytes';
export { CommandTransport, holdQueue, hidByAddress, commandQueues, FRAME_SIZE, WRITE_TIMEOUT_MS } from './CommandTransport';
export type { Answer, QueueEntry, CommandQueueRecord } from './CommandTransport';
