import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OTA_IDENTIFICATION } from '../../device/firmware/identification';
import { OtaManager } from '../../device/firmware/OtaManager';
import { OTA_WRITE_TIMEOUT_MS, OtaHidTransport } from '../../device/firmware/OtaHidTransport';
import { versionRequest } from '../../device/commands/frames';
import { CommandTransport } from '../../device/transport/CommandTransport';
import { IMAGE_SIZE, makeTestImage, otaWorld, recordingListener, runUntilEnded, sameBytes, startAttempt } from './rig';

// Whole updates run hundreds of fake-timer steps; a busy machine needs more than the default.
vi.setConfig({ testTimeout: 30_000 });

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('a whole update against the simulated mouse', () => {
  it('sends the image byte for byte, numbered without a gap, and ends with DONE', async () => {
    const { address, firmware, sim } = otaWorld();
    const image = makeTestImage(IMAGE_SIZE);
    const attempt = await startAttempt(address, image);
    await runUntilEnded(attempt.ended);

    expect(attempt.ended()).toEqual({ kind: 'finish' });
    expect(firmware.protocolErrors).toEqual([]);
    expect(firmware.seqErrors).toEqual([]);
    expect(sameBytes(firmware.image(), image)).toBe(true);
    // Identification, GET_INFO_TLV, VERSION, UPDATE, then 502 block payloads in 1,924 reports and 28 verdicts.
    expect(firmware.commands.slice(0, 4).map((c) => c.code)).toEqual([OTA_IDENTIFICATION[0], 0x92, 0x91, 0x91]);
    expect(firmware.commands.slice(4)).toHaveLength(502);
    expect(firmware.reports.long).toBe(4 + 1924);
    expect(firmware.blocks).toHaveLength(28);
    expect(firmware.blocks.every((b) => b.status === 0 && b.sending === 1)).toBe(true);
    // The numbers run 00, 01, 02, ... past the wrap at 256.
    const seqs = firmware.commands.slice(1).map((c) => c.seq);
    expect(seqs).toEqual(seqs.map((_, i) => i & 0xff));
    // The hash the mouse was given is the image's MD5 prefix, and it now reports the new version.
    expect(sim.mouse().state.version).toBe('3.1.2');

    const progress = attempt.events.filter((e) => e.kind === 'progress').map((e) => (e as { percent: number }).percent);
    expect(progress[0]).toBe(0);
    expect(progress.at(-1)).toBe(100);
    expect(progress.every((p, i) => i === 0 || p >= progress[i - 1])).toBe(true);
    expect(attempt.manager.dataProvider).toBeNull();
    await attempt.transport.disconnect();
  });

  it('can update the same mouse again after a failed attempt', async () => {
    const { address, firmware } = otaWorld({ silentAt: 'verdict', silentBlock: 3 });
    const first = await startAttempt(address, makeTestImage(IMAGE_SIZE, 1));
    await runUntilEnded(first.ended);
    expect(first.ended()).toMatchObject({ kind: 'error', code: 2002 });
    await first.transport.disconnect();

    firmware.knobs.silentAt = 'none';
    const image = makeTestImage(IMAGE_SIZE, 2);
    const second = await startAttempt(address, image);
    await runUntilEnded(second.ended);
    expect(second.ended()).toEqual({ kind: 'finish' });
    expect(sameBytes(firmware.image(), image)).toBe(true);
    expect(firmware.seqErrors).toEqual([]);
    // The second attempt's progress starts again from 0.
    expect(second.events.find((e) => e.kind === 'progress')).toEqual({ kind: 'progress', percent: 0 });
    await second.transport.disconnect();
  });
});

describe('every fault of the mouse ends the update as it should, within a bounded time', () => {
  it.each([
    ['silence after VERSION', 2002, { silentAt: 'version' as const }],
    ['silence after UPDATE', 2002, { silentAt: 'update' as const }],
    ['silence on a block verdict', 2002, { silentAt: 'verdict' as const, silentBlock: 5 }],
    ['silence on the final verdict', 2002, { silentAt: 'verdict' as const, silentBlock: 27 }],
    ['silence instead of DONE', 2002, { silentAt: 'done' as const }],
    ['a refusal', 2001, { refuse: true }],
    ['an error status', 2000, { errorStatus: { code: 0x33, block: 2 } }],
    ['TWS disconnected', 2000, { errorStatus: { code: 0x80, block: 0 } }],
    ['an error status on the final block', 2000, { errorStatus: { code: 0x05, block: 'last' as const } }],
    ['ERR_SEQ twice for one block', 2002, { errSeq: { block: 4, times: 2 } }],
    ['ERR_SEQ twice for the final block', 2002, { errSeq: { block: 'last' as const, times: 2 } }],
    ['block size 0', 3000, { sizes: { blockSize: 0 } }],
    ['a packet size too small for the block header', 3000, { sizes: { packetSize: 10 } }],
    ['a start address past the image', 3000, { sizes: { startAddress: IMAGE_SIZE } }],
    ['a start address that is negative as a signed number', 3000, { sizes: { startAddress: 0xfffffff0 } }],
    ['a PAUSE without CONTINUE', 2002, { pause: { afterDataPackets: 40 } }],
    // A stray OK while paused must not stop the pause's bound.
    ['a PAUSE, then an OK and no CONTINUE', 2002, { pause: { afterDataPackets: 40, okAfterMs: 1000 } }],
    ['a DONE later than its bound', 2002, { doneDelayMs: OtaManager.DEFAULT_TIMEOUT + 5000 }],
    ['a write that never settles', 3000, { slowWrite: { report: 200, ms: null } }],
    ['an unplug in the middle of a block', 3000, { unplugAfterPayloads: 100 }],
    ['an unplug right after UPDATE', 2002, { unplugAfterPayloads: 3 }],
  ])('%s ends with %i', async (_name, code, knobs) => {
    const { address, firmware, sim } = otaWorld(knobs);
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    const elapsed = await runUntilEnded(attempt.ended, 120_000);
    const ended = attempt.ended();
    expect(ended).toMatchObject({ kind: 'error', code });
    expect(elapsed).toBeLessThan(OtaManager.PAUSE_TIMEOUT + 5000);
    expect(attempt.events.filter((e) => e.kind === 'error' || e.kind === 'finish')).toHaveLength(1);
    if (code === 2000) expect(ended).toMatchObject({ deviceCode: (knobs as { errorStatus: { code: number } }).errorStatus.code });
    expect(firmware.seqErrors).toEqual([]);
    // Nothing more goes out once the attempt has ended.
    const sent = sim.log.entries.length;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(sim.log.entries.length).toBe(sent);
    await attempt.transport.disconnect();
  });

  it('goes on without an answer to GET_INFO_TLV: the VERSION answer drives the update', async () => {
    const { address } = otaWorld({ silentAt: 'allInfo' });
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    await runUntilEnded(attempt.ended);
    expect(attempt.ended()).toEqual({ kind: 'finish' });
    await attempt.transport.disconnect();
  });

  it('refuses before a block goes out', async () => {
    const { address, firmware } = otaWorld({ refuse: true });
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    await runUntilEnded(attempt.ended);
    expect(firmware.blocks).toEqual([]);
    expect(firmware.commands.map((c) => c.code)).toEqual([OTA_IDENTIFICATION[0], 0x92, 0x91, 0x91]);
    await attempt.transport.disconnect();
  });

  it.each([
    ['once for a middle block', { block: 6 as number | 'last', times: 1 }],
    ['once for the final block', { block: 'last' as const, times: 1 }],
  ])('answers ERR_SEQ %s by resending it with the same numbers, and finishes', async (_name, errSeq) => {
    const { address, firmware } = otaWorld({ errSeq });
    const image = makeTestImage(IMAGE_SIZE);
    const attempt = await startAttempt(address, image);
    await runUntilEnded(attempt.ended);
    expect(attempt.ended()).toEqual({ kind: 'finish' });
    expect(sameBytes(firmware.image(), image)).toBe(true);
    expect(firmware.seqErrors).toEqual([]);
    const resent = firmware.blocks.filter((b) => b.sending === 2);
    expect(resent).toHaveLength(1);
    expect(resent[0].start).toBe(errSeq.block === 'last' ? 110_592 : 6 * 4096);
    await attempt.transport.disconnect();
  });

  it('with an unplug, gives back the configuration interface of the new plug working', async () => {
    const { address, sim } = otaWorld({ unplugAfterPayloads: 50 });
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    await runUntilEnded(attempt.ended);
    await attempt.transport.disconnect();
    expect(attempt.transport.device).toBeNull();
    sim.connect();
    expect(sim.product().ota!.listenerCount).toBe(0);
  });
});

describe('writes to the update interface', () => {
  it.each([
    ['a 64-byte write that settles late but lands', { slowWrite: { report: 200, ms: OTA_WRITE_TIMEOUT_MS - 1000 } }, { long: 4 + 1924, short: 0 }],
    ['a 64-byte write that settles after 3 s', { slowWrite: { report: 30, ms: 3000 } }, { long: 4 + 1924, short: 0 }],
    ['every 64-byte write refused', { rejectLongForm: true }, { long: 0, short: 4 + 1924 }],
  ])('%s: each piece reaches the mouse once and the update finishes', async (_name, knobs, reports) => {
    const { address, firmware } = otaWorld(knobs);
    const image = makeTestImage(IMAGE_SIZE);
    const attempt = await startAttempt(address, image);
    await runUntilEnded(attempt.ended);
    expect(attempt.ended()).toEqual({ kind: 'finish' });
    expect(firmware.protocolErrors).toEqual([]);
    expect(firmware.seqErrors).toEqual([]);
    expect(firmware.reports).toEqual(reports);
    expect(sameBytes(firmware.image(), image)).toBe(true);
    await attempt.transport.disconnect();
  });

  it('a write that never settles ends the update without sending the piece in the other form', async () => {
    const { address, firmware } = otaWorld({ slowWrite: { report: 200, ms: null } });
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    const elapsed = await runUntilEnded(attempt.ended);
    expect(attempt.ended()).toMatchObject({ kind: 'error', code: 3000 });
    expect(elapsed).toBeLessThanOrEqual(OTA_WRITE_TIMEOUT_MS + 1000);
    expect(firmware.reports.short).toBe(0);
    // The stuck report never arrived and nothing was sent after it.
    expect(firmware.reportsWritten).toBe(200);
    await attempt.transport.disconnect();
  });
});

describe('the configuration interface during an update', () => {
  it.each([
    ['a finished update', {}],
    ['a failed one', { errorStatus: { code: 0x33, block: 1 } }],
  ])('waits while the update owns the mouse and works again after %s', async (_name, knobs) => {
    const { address, sim } = otaWorld(knobs);
    const config = new CommandTransport(address);
    await config.getHID().openPromise;
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    let answer: number[] | undefined;
    void config.sendDeviceData(versionRequest()).then((a) => (answer = a));
    await vi.advanceTimersByTimeAsync(100);
    expect(answer).toBeUndefined();
    expect(sim.log.sent(0x04).length).toBe(0);
    await runUntilEnded(attempt.ended);
    await attempt.transport.disconnect();
    await vi.advanceTimersByTimeAsync(100);
    expect(answer?.[0]).toBe(0x04);
  });
});

describe('PAUSE and CONTINUE', () => {
  it('stops after the packet in progress and resumes at the start address the mouse names then', async () => {
    const resumeAt = 3 * 4096 + 1000;
    const { address, firmware } = otaWorld({ pause: { afterDataPackets: 60, continueAfterMs: 3000, resumeAt } });
    const image = makeTestImage(IMAGE_SIZE);
    const attempt = await startAttempt(address, image);
    await runUntilEnded(attempt.ended);
    expect(attempt.events.filter((e) => e.kind === 'pause' || e.kind === 'continue').map((e) => e.kind)).toEqual(['pause', 'continue']);
    expect(attempt.ended()).toEqual({ kind: 'finish' });
    expect(firmware.protocolErrors).toEqual([]);
    expect(firmware.seqErrors).toEqual([]);
    expect(sameBytes(firmware.image(), image)).toBe(true);
    // After CONTINUE: VERSION, UPDATE, and a first block at the new start address.
    const afterPause = firmware.blocks.findIndex((b) => b.start === resumeAt);
    expect(afterPause).toBeGreaterThan(0);
    expect(firmware.blocks[afterPause].length).toBe(4096);
    await attempt.transport.disconnect();
  });
});

describe('the manager on its own', () => {
  it('sends no identification on a second prepareToUpdate without a release', async () => {
    const { address, firmware } = otaWorld();
    const transport = new OtaHidTransport();
    const manager = new OtaManager(recordingListener().listener, transport);
    await transport.findDevice(address);
    manager.setOtaData(makeTestImage(IMAGE_SIZE));
    await manager.prepareToUpdate();
    await manager.prepareToUpdate();
    expect(firmware.commands.map((c) => c.code)).toEqual([OTA_IDENTIFICATION[0], 0x92, 0x92]);
    manager.release();
    await transport.disconnect();
  });

  it('ignores an OK that comes before the block has been sent, so no second sending loop starts', async () => {
    const { address, firmware } = otaWorld();
    const image = makeTestImage(IMAGE_SIZE);
    const attempt = await startAttempt(address, image);
    // Let the first block start, then slip in stray verdicts.
    await vi.advanceTimersByTimeAsync(3);
    firmware.notify(0);
    firmware.notify(0);
    await runUntilEnded(attempt.ended);
    expect(console.warn).toHaveBeenCalledWith('OtaManager: OK before the block was sent, ignored');
    expect(attempt.ended()).toEqual({ kind: 'finish' });
    expect(firmware.protocolErrors).toEqual([]);
    expect(sameBytes(firmware.image(), image)).toBe(true);
    await attempt.transport.disconnect();
  });

  it('fails with 2002 when a 0x92 answer came only after VERSION went out and no VERSION answer follows', async () => {
    const { address } = otaWorld({ silentAt: 'version' });
    const attempt = await startAttempt(address, makeTestImage(IMAGE_SIZE));
    await vi.advanceTimersByTimeAsync(OtaManager.DEFAULT_TIMEOUT - 100);
    expect(attempt.ended()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(200);
    expect(attempt.ended()).toMatchObject({ kind: 'error', code: 2002 });
    await attempt.transport.disconnect();
  });
});
