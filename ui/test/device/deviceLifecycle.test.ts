/**
 * One physical mouse and the life of its device objects: which update interface belongs to
 * which configuration interface, closing and reopening, holding the queue, and what a
 * replug leaves behind.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MouseDevice } from '../../device/commands/MouseDevice';
import { vendorConfigFilter } from '../../device/hid/constants';
import { HidDeviceHandle, readWaiters, reportBuffers } from '../../device/hid/HidDeviceHandle';
import { HidRegistry, registerDevice } from '../../device/hid/HidRegistry';
import { findUpdateInterface } from '../../device/hid/updateInterface';
import { CommandTransport, commandQueues, hidByAddress, holdQueue } from '../../device/transport/CommandTransport';
import { createJ7Sim, type J7Sim, type ProductKey } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';
import { SimHidDevice } from '../../sim/SimHidDevice';
import { settle } from './helpers';

let sim: J7Sim;
let uninstall: () => void;

async function addressOf(key: ProductKey): Promise<string> {
  const records = await HidRegistry.devices();
  return records.find((r) => r._device === sim.product(key).config)!.address;
}

async function open(key: ProductKey = 'cable'): Promise<MouseDevice> {
  const mouse = new MouseDevice(new CommandTransport(await addressOf(key)));
  await mouse.api.getHID().openPromise;
  return mouse;
}

beforeEach(() => {
  sim = createJ7Sim({ dongle: { connected: true, granted: true } });
  uninstall = installFakeHid(sim.hid);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('findUpdateInterface', () => {
  it.each(['cable', 'dongle'] as const)('gives the update interface of the same product (%s)', async (key) => {
    const address = await addressOf(key);
    await expect(findUpdateInterface(address)).resolves.toBe(sim.product(key).ota);
  });

  it('finds it after a chooser grant that named only the configuration interface', async () => {
    sim = createJ7Sim({ cable: { granted: false } });
    uninstall = installFakeHid(sim.hid);
    sim.chooseNext('cable');
    const [record] = await HidRegistry.devices(true, [...vendorConfigFilter]);
    expect(record._device).toBe(sim.cable.config);
    await expect(findUpdateInterface(record.address)).resolves.toBe(sim.cable.ota);
  });

  it('rejects when the mouse has no update interface granted', async () => {
    const lone = new SimHidDevice({ vendorId: 0x3837, productId: 0x1, productName: 'lone', collections: [{ usagePage: 0xff01, usage: 0x10 }], identity: 'lone', iface: 'config' });
    const { address } = registerDevice(lone);
    await expect(findUpdateInterface(address)).rejects.toThrow('not available');
    await expect(findUpdateInterface('no-such-address')).rejects.toThrow('No mouse is registered');
  });

  it('rejects when two attached mice cannot be told apart', async () => {
    const twin = new SimHidDevice({
      vendorId: sim.cable.vendorId,
      productId: sim.cable.productId,
      productName: sim.cable.productName,
      collections: [{ usagePage: 0xff01, usage: 0x10 }],
      identity: 'second-cable',
      iface: 'config',
    });
    sim.hid.grant('second-cable');
    sim.hid.attach(twin);
    await expect(findUpdateInterface(await addressOf('cable'))).rejects.toThrow('2 mice named "KORVELINE J7"');
  });
});

describe('closing and reopening', () => {
  it('closes only the configuration interface, removes its listeners and opens again', async () => {
    const mouse = await open();
    const ota = sim.cable.ota!;
    await ota.open();
    const config = sim.cable.config!;
    const hid = mouse.api.getHID();
    expect(config.listenerCount).toBe(1);
    await hid.close();
    expect([config.opened, config.listenerCount, config.oninputreport]).toEqual([false, 0, null]);
    expect(ota.opened).toBe(true);
    await expect(mouse.setMouseKeys(Array.from({ length: 5 }, () => ({ type: 0x20, code1: 1, code2: 0, code3: 0 })))).resolves.toBe(false);

    await expect(hid.ensureOpen()).resolves.toBe(true);
    expect(config.listenerCount).toBe(1);
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '3.1.2' });
    const statu = vi.fn();
    mouse.on('statu', statu);
    sim.mouse().pressDpiButton();
    await expect.poll(() => statu.mock.calls.length).toBe(1);
  });

  it('a second open after a failed one opens and adds no second buffering listener', async () => {
    const device = sim.cable.config!;
    device.failNextOpen = new Error('access denied');
    const hid = new HidDeviceHandle(await addressOf('cable'));
    await settle();
    expect(device.opened).toBe(false);
    await expect(hid.ensureOpen()).resolves.toBe(true);
    expect([device.openCalls, device.listenerCount]).toEqual([2, 1]);
  });
});

describe('holdQueue', () => {
  it('lets the command in flight finish, keeps later ones waiting, none lost, and resumes on release', async () => {
    const mouse = await open();
    sim.setKnobs({ latencyMs: 5 });
    const first = mouse.getVersionInfo();
    await settle();
    const release = holdQueue(mouse.api.address);
    const held = [mouse.getMouseInfo(), mouse.getMouseConfigInfo()];
    await expect(first).resolves.toEqual({ version: '3.1.2' });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sim.log.commands()).toEqual([0x04]);
    release();
    release();
    await expect(Promise.all(held)).resolves.toEqual(['20251225190600-Q417-3311', expect.objectContaining({ dpi_count: 6 })]);
    expect(sim.log.commands()).toEqual([0x04, 0x52, 0x0e]);
  });

  it('holds an idle queue until every holder has released it', async () => {
    const mouse = await open();
    const releaseA = holdQueue(mouse.api.address);
    const releaseB = holdQueue(mouse.api.address);
    const version = mouse.getVersionInfo();
    releaseA();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sim.log.commands()).toEqual([]);
    releaseB();
    await expect(version).resolves.toEqual({ version: '3.1.2' });
  });
});

describe('a replugged mouse', () => {
  it('frees the old device\'s listeners, buffers and queue; the new one has one listener', async () => {
    const mouse = await open();
    const oldAddress = mouse.api.address;
    const oldDevice = sim.cable.config!;
    sim.setKnobs({ silent: true });
    const inFlight = mouse.getVersionInfo();
    const queued = mouse.setMouseConfigData({ report_rate: 3, dpi_count: 1, dpi_index: 0, dpi1_value: 800 });
    await settle();
    sim.disconnect();
    await expect(queued).resolves.toBe(false);
    await expect(inFlight).resolves.toEqual({ version: '' });
    expect([oldDevice.listenerCount, oldDevice.oninputreport]).toEqual([0, null]);
    expect([reportBuffers.has(oldAddress), readWaiters.has(oldAddress), commandQueues.has(oldAddress), hidByAddress.has(oldAddress)]).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect(HidRegistry.hid_cache.has(oldAddress)).toBe(false);

    sim.setKnobs({ silent: false });
    const newDevice = sim.connect();
    const again = await open();
    expect(again.api.address).not.toBe(oldAddress);
    expect(newDevice.listenerCount).toBe(1);
    await expect(again.getVersionInfo()).resolves.toEqual({ version: '3.1.2' });
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '' });
  });
});
