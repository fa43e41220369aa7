import { vi } from 'vitest';
import { registerDevice } from '../../device/hid/HidRegistry';
import { OtaHidTransport } from '../../device/firmware/OtaHidTransport';
import { OtaManager, type OtaEventListener } from '../../device/firmware/OtaManager';
import type { OtaError } from '../../device/firmware/OtaError';
import { createJ7Sim, type J7Sim } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';
import type { OtaKnobs } from '../../sim/otaFirmware';

export { makeTestImage } from '../../../scripts/firmware-image.mjs';

export const IMAGE_SIZE = 114_176;

export type OtaEvent =
  | { kind: 'start' }
  | { kind: 'progress'; percent: number }
  | { kind: 'finish' }
  | { kind: 'pause' }
  | { kind: 'continue' }
  | { kind: 'error'; code: number; deviceCode?: number }
  | { kind: 'version'; value: number };

/** A listener that records what the manager tells it. */
export function recordingListener() {
  const events: OtaEvent[] = [];
  const listener: OtaEventListener = {
    onOtaStart: () => events.push({ kind: 'start' }),
    onOtaProgress: (percent) => events.push({ kind: 'progress', percent }),
    onOtaFinish: () => events.push({ kind: 'finish' }),
    onOtaPause: () => events.push({ kind: 'pause' }),
    onOtaContinue: () => events.push({ kind: 'continue' }),
    onOtaError: (error: OtaError) => events.push({ kind: 'error', code: error.errorCode, deviceCode: error.deviceErrorCode }),
    onReceiveVersion: (value) => events.push({ kind: 'version', value }),
  };
  const ended = () => events.find((e) => e.kind === 'finish' || e.kind === 'error');
  return { events, listener, ended };
}

/** The simulated world with the cable mouse registered, as the device page has it. */
export function otaWorld(knobs: Partial<OtaKnobs> = {}) {
  const sim: J7Sim = createJ7Sim({ cable: { state: { version: '3.1.1' } } });
  installFakeHid(sim.hid);
  sim.log.capacity = 50;
  Object.assign(sim.firmware().knobs, knobs);
  const { address } = registerDevice(sim.product().config!);
  return { sim, address, firmware: sim.firmware() };
}

/** One attempt as the other-settings tab runs it; resolves once the manager is driving. */
export async function startAttempt(address: string, image: Uint8Array) {
  const transport = new OtaHidTransport();
  const record = recordingListener();
  const manager = new OtaManager(record.listener, transport);
  await transport.findDevice(address);
  manager.setOtaData(image);
  await manager.prepareToUpdate();
  await manager.startOTA();
  return { transport, manager, ...record };
}

/** Runs fake time forward in steps until the attempt ends or `limitMs` has passed; returns the time it took. */
export async function runUntilEnded(ended: () => unknown, limitMs = 120_000, stepMs = 50): Promise<number> {
  let elapsed = 0;
  while (!ended() && elapsed < limitMs) {
    await vi.advanceTimersByTimeAsync(stepMs);
    elapsed += stepMs;
  }
  return elapsed;
}

/** Byte equality without a deep walk (a 114 KB image compared element by element is slow). */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && Buffer.compare(Buffer.from(a.buffer, a.byteOffset, a.length), Buffer.from(b.buffer, b.byteOffset, b.length)) === 0;
}
