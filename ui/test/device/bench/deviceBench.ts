/**
 * Figures of the device library against the simulated mouse, printed by bench/device:
 * - the queue's own cost per command (a mouse that answers at once);
 * - the time of the five reads the device page makes when it opens a mouse, at 1 ms device latency.
 */
import { MouseDevice } from '../../../device/commands/MouseDevice';
import { versionRequest } from '../../../device/commands/frames';
import { HidRegistry } from '../../../device/hid/HidRegistry';
import { CommandTransport } from '../../../device/transport/CommandTransport';
import { createJ7Sim } from '../../../sim/J7Sim';
import { installFakeHid } from '../../../sim/install';

async function openMouse(): Promise<{ mouse: MouseDevice; sim: ReturnType<typeof createJ7Sim> }> {
  const sim = createJ7Sim();
  installFakeHid(sim.hid);
  sim.log.capacity = 100;
  const [record] = await HidRegistry.devices();
  const mouse = new MouseDevice(new CommandTransport(record.address));
  await mouse.api.getHID().openPromise;
  return { mouse, sim };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export async function run(print: (line: string) => void): Promise<void> {
  const { mouse, sim } = await openMouse();

  // Warm up, then queue commands in bursts the way screens do (without awaiting each).
  for (let i = 0; i < 200; i++) await mouse.api.sendDeviceData(versionRequest());
  const total = 20000;
  const burst = 100;
  let answered = 0;
  const start = performance.now();
  for (let sent = 0; sent < total; sent += burst) {
    const answers = await Promise.all(Array.from({ length: burst }, () => mouse.api.sendDeviceData(versionRequest())));
    answered += answers.filter((a) => a.length > 0).length;
  }
  const seconds = (performance.now() - start) / 1000;
  print(`queue throughput, zero-latency mouse: ${Math.round(total / seconds)} commands/s (${((seconds * 1e6) / total).toFixed(1)} µs per command, ${answered}/${total} answered)`);

  // The opening sequence's reads, each awaited: version, information, battery, keys, settings.
  sim.setKnobs({ latencyMs: 1 });
  const times: number[] = [];
  for (let i = 0; i < 30; i++) {
    const t0 = performance.now();
    await mouse.getVersionInfo();
    await mouse.getMouseInfo();
    await mouse.getBatteryInfo();
    await mouse.getMouseKeys();
    await mouse.getMouseConfigInfo();
    times.push(performance.now() - t0);
  }
  print(`five opening reads at 1 ms device latency: median ${median(times).toFixed(2)} ms, best ${Math.min(...times).toFixed(2)} ms, worst ${Math.max(...times).toFixed(2)} ms (30 runs)`);
}
