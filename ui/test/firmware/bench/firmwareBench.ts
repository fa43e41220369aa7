/**
 * Time of a whole firmware update of the simulated mouse, printed by bench/firmware, against
 * the protocol's floor: the pause after each data packet of a first sending, plus one device
 * latency for each answer the update waits for.
 */
import { registerDevice } from '../../../device/hid/HidRegistry';
import { OtaHidTransport } from '../../../device/firmware/OtaHidTransport';
import { OtaManager } from '../../../device/firmware/OtaManager';
import { createJ7Sim } from '../../../sim/J7Sim';
import { installFakeHid } from '../../../sim/install';
import { makeTestImage } from '../../../../scripts/firmware-image.mjs';

const IMAGE_SIZE = 114_176;
const LATENCY_MS = 1;

async function updateOnce(image: Uint8Array): Promise<{ ms: number; payloads: number; reports: number; verdicts: number }> {
  const sim = createJ7Sim({ cable: { state: { version: '3.1.1' }, knobs: { latencyMs: LATENCY_MS } } });
  installFakeHid(sim.hid);
  sim.log.capacity = 10;
  const firmware = sim.firmware();
  firmware.knobs.doneDelayMs = 0;
  const { address } = registerDevice(sim.product().config!);
  const transport = new OtaHidTransport();
  const done = new Promise<void>((resolve, reject) => {
    const manager = new OtaManager({ onOtaFinish: () => resolve(), onOtaError: (e) => reject(new Error(e.toString())) }, transport);
    void (async () => {
      await transport.findDevice(address);
      manager.setOtaData(image);
      await manager.prepareToUpdate();
      await manager.startOTA();
    })().catch(reject);
  });
  const t0 = performance.now();
  await done;
  const ms = performance.now() - t0;
  await transport.disconnect();
  return { ms, payloads: firmware.commands.length - 4, reports: firmware.reports.long + firmware.reports.short - 4, verdicts: firmware.blocks.length };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export async function run(print: (line: string) => void): Promise<void> {
  // The update's own diagnostics would drown the figures; they are printed once it is over.
  const lines: string[] = [];
  const originalLog = console.log;
  console.log = () => {};
  try {
    const image = makeTestImage(IMAGE_SIZE);
    await updateOnce(image);
    const runs = [];
    for (let i = 0; i < 5; i++) runs.push(await updateOnce(image));
    const { payloads, reports, verdicts } = runs[0];
    const paced = payloads - verdicts;
    // Answers waited for: VERSION, UPDATE, one verdict per block, DONE (the 0x92 answer overlaps).
    const answers = 2 + verdicts + 1;
    const floor = paced * OtaManager.DELAY_BETWEEN_DATA_PACKETS + answers * LATENCY_MS;
    const time = median(runs.map((r) => r.ms));
    lines.push(
      `firmware update, ${IMAGE_SIZE} bytes at ${LATENCY_MS} ms device latency: median ${time.toFixed(0)} ms, best ${Math.min(...runs.map((r) => r.ms)).toFixed(0)} ms (5 runs); ` +
        `${payloads} payloads, ${reports} reports, ${verdicts} verdicts`,
    );
    lines.push(
      `  protocol floor ${floor} ms (${paced} paced packets x ${OtaManager.DELAY_BETWEEN_DATA_PACKETS} ms + ${answers} answers x ${LATENCY_MS} ms): ` +
        `${(time / floor).toFixed(2)}x the floor (goal <= 1.2x)`,
    );
  } finally {
    console.log = originalLog;
  }
  for (const line of lines) print(line);
}
