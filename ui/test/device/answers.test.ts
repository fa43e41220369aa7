/**
 * Answers belong to their command, and writes say whether they reached the mouse, against
 * the simulated mouse with its knobs: a fast mouse answering inside sendReport, reports of
 * its own during a wait, a foreign report id, refused sends and a device gone.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BATTERY_WAIT_MS, MouseDevice } from '../../device/commands/MouseDevice';
import { HidRegistry } from '../../device/hid/HidRegistry';
import { CommandTransport } from '../../device/transport/CommandTransport';
import { createJ7Sim, type J7Sim } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';

let sim: J7Sim;
let uninstall: () => void;

async function open(): Promise<MouseDevice> {
  const [record] = await HidRegistry.devices();
  const mouse = new MouseDevice(new CommandTransport(record.address));
  await mouse.api.getHID().openPromise;
  return mouse;
}

const keys = Array.from({ length: 5 }, (_, i) => ({ type: 0x20, code1: 1 << i, code2: 0, code3: 0 }));

beforeEach(() => {
  sim = createJ7Sim();
  uninstall = installFakeHid(sim.hid);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('answers', () => {
  it('takes the answers of a mouse that answers inside sendReport', async () => {
    const mouse = await open();
    sim.setKnobs({ answerDuringSend: true });
    // Time moves on between the answer and the settled write, as it does on a busy page.
    vi.useFakeTimers({ toFake: ['Date'] });
    const send = sim.product().config!.sendReport.bind(sim.product().config);
    vi.spyOn(sim.product().config!, 'sendReport').mockImplementation(async (id, data) => {
      await send(id, data);
      vi.setSystemTime(Date.now() + 3);
    });
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '3.1.2' });
    await expect(mouse.getMouseConfigInfo()).resolves.toMatchObject({ dpi_index: 1, report_rate: 3 });
  });

  it.each([
    ['battery', { data: [0x30, 0, 0, 0, 0, 0, 0, 55, 1] }, 'battery', { battery: 55, charge_flag: 1 }],
    ['DPI status', { data: [0xfa, 0, 0, 0, 0, 0, 0, 0, 3, 2] }, 'statu', { dpi: 2, reportRate: 1 }],
  ] as const)('a %s report during the settings wait is raised and the settings answer is used', async (_name, report, event, record) => {
    const mouse = await open();
    const listener = vi.fn();
    mouse.on(event, listener);
    sim.setKnobs({ interject: [{ data: [...report.data] }] });
    await expect(mouse.getMouseConfigInfo()).resolves.toMatchObject({ dpi_index: 1, dpi_count: 6 });
    expect(listener).toHaveBeenCalledWith(record);
  });

  it('ignores a report of a foreign id that looks like the answer', async () => {
    const mouse = await open();
    sim.mouse().state.version = '2.0.1';
    sim.setKnobs({ interject: [{ reportId: 0x01, data: [0x04, ...Array.from('9.9.9', (c) => c.charCodeAt(0))] }] });
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '2.0.1' });
  });

  it('never counts the echo in a short version', async () => {
    const mouse = await open();
    sim.mouse().state.version = '1.9';
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '1.9' });
  });
});

describe('write outcomes', () => {
  const writes = {
    setMouseKeys: (mouse: MouseDevice) => mouse.setMouseKeys(keys),
    setMouseConfigData: (mouse: MouseDevice) => mouse.setMouseConfigData({ report_rate: 3, dpi_count: 1, dpi_index: 0, dpi1_value: 800 }),
    resetAllMouseKeys: (mouse: MouseDevice) => mouse.resetAllMouseKeys(),
  };

  it.each(Object.entries(writes))('%s: true when sent, also when the answer does not come', async (_name, write) => {
    const mouse = await open();
    await expect(write(mouse)).resolves.toBe(true);
    sim.setKnobs({ silent: true });
    vi.useFakeTimers();
    const unanswered = write(mouse);
    await vi.advanceTimersByTimeAsync(500);
    await expect(unanswered).resolves.toBe(true);
  });

  it.each(Object.entries(writes))('%s: false when the send is rejected', async (_name, write) => {
    const mouse = await open();
    sim.setKnobs({ failWrites: 1 });
    await expect(write(mouse)).resolves.toBe(false);
    await expect(write(mouse)).resolves.toBe(true);
  });

  it.each(Object.entries(writes))('%s: false when the device is closed or unplugged', async (_name, write) => {
    const mouse = await open();
    await sim.product().config!.close();
    await expect(write(mouse)).resolves.toBe(false);
    sim.disconnect();
    await expect(write(mouse)).resolves.toBe(false);
  });
});

describe('battery request', () => {
  it('bounds its wait from the moment its frame goes out, not from the call', async () => {
    const mouse = await open();
    vi.useFakeTimers();
    sim.setKnobs({ latencyMs: 400 });
    // Six commands ahead of it in the queue take 2.4 s to be answered.
    for (let i = 0; i < 6; i++) void mouse.getVersionInfo();
    const battery = mouse.getBatteryInfo();
    await vi.advanceTimersByTimeAsync(2400 + 400 + 10);
    await expect(battery).resolves.toEqual({ battery_value: 87, charge_flag: 0 });
  });

  it('completes with no reading when the mouse never sends its report', async () => {
    const mouse = await open();
    vi.useFakeTimers();
    sim.setKnobs({ silent: true });
    const battery = mouse.getBatteryInfo();
    await vi.advanceTimersByTimeAsync(BATTERY_WAIT_MS);
    await expect(battery).resolves.toBeNull();
  });

  it('completes with no reading, not an empty battery, when its frame is not sent', async () => {
    const mouse = await open();
    sim.setKnobs({ failWrites: 1 });
    await expect(mouse.getBatteryInfo()).resolves.toBeNull();
  });

  it('passes on a real empty battery as level 0', async () => {
    const mouse = await open();
    sim.mouse().state.battery = 0;
    await expect(mouse.getBatteryInfo()).resolves.toEqual({ battery_value: 0, charge_flag: 0 });
  });
});
