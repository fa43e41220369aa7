import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectionMonitor } from '../../device/hid/ConnectionMonitor';
import { vendorConfigFilter } from '../../device/hid/constants';
import { HidDeviceHandle } from '../../device/hid/HidDeviceHandle';
import { HidRegistry, getDeviceType, newDeviceAddress, registerDevice } from '../../device/hid/HidRegistry';
import { assetBasePath, normalizeProductName } from '../../device/hid/naming';
import type { HidCollectionInfo, HidDeviceLike } from '../../device/hid/webhid';
import { createJ7Sim, type J7Sim } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';
import { makeDevice, settle } from './helpers';

const vendor = { usagePage: 0xff01, usage: 0x10 };

describe('getDeviceType', () => {
  const cases: [string, number, HidCollectionInfo[], string][] = [
    ['generic desktop mouse', 0x1234, [{ usagePage: 1, usage: 2 }], 'mouse'],
    ['generic desktop keyboard', 0x1234, [{ usagePage: 1, usage: 6 }], 'keyboard'],
    ['generic desktop gamepad', 0x1234, [{ usagePage: 1, usage: 5 }], 'gamepad'],
    ['generic desktop joystick', 0x1234, [{ usagePage: 1, usage: 4 }], 'joystick'],
    ['button page', 0x1234, [{ usagePage: 9, usage: 1 }], 'mouse'],
    ['keyboard page', 0x1234, [{ usagePage: 7, usage: 0 }], 'keyboard'],
    ['vendor page, the cable mouse', 0xa8a4, [vendor], 'mouse'],
    ['vendor page, the receiver', 0xa8a5, [vendor], 'mouse'],
    ['vendor page, unknown maker', 0x1234, [vendor], 'unknown'],
    ['mouse tested before keyboard (0x3837 is in both lists)', 0x3837, [{ usagePage: 1, usage: 6 }, vendor], 'mouse'],
    ['keyboard maker with a config collection', 0xa8a6, [{ usagePage: 1, usage: 6 }, vendor], 'keyboard'],
    ['an empty list', 0xa8a4, [], 'unknown'],
  ];
  it.each(cases)('%s', (_name, vendorId, collections, expected) => {
    expect(getDeviceType(makeDevice({ vendorId, collections }))).toBe(expected);
  });

  it('logs a device without a collections property, and not one with an empty list', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const bare = { vendorId: 0xa8a4, productName: 'Bare' } as unknown as HidDeviceLike;
    expect(getDeviceType(bare)).toBe('unknown');
    expect(log).toHaveBeenCalledWith('设备 Bare 没有 collections 属性');
    log.mockClear();
    getDeviceType(makeDevice({ collections: [] }));
    expect(log).not.toHaveBeenCalled();
    log.mockRestore();
  });
});

describe('naming', () => {
  it.each([
    ['KORVELINE J7 USB DONGLE', 'USB DONGLE'],
    ['USB DONGLE', 'USB DONGLE'],
    ['KORVELINE J7', 'KORVELINE J7'],
    ['usb dongle', 'usb dongle'],
  ])('normalizeProductName(%j) = %j', (name, expected) => {
    expect(normalizeProductName(name)).toBe(expected);
  });

  it('passes a missing name through and serves assets from the site root', () => {
    expect(normalizeProductName(undefined)).toBeUndefined();
    expect(assetBasePath()).toBe('');
  });
});

describe('addresses', () => {
  it('keeps the address of a device object registered twice, with a fresh record each time', () => {
    const device = makeDevice();
    const first = registerDevice(device);
    const second = registerDevice(device);
    expect(second.address).toBe(first.address);
    expect(second).not.toBe(first);
    expect(HidRegistry.hid_cache.get(first.address)).toBe(second);
    expect(device._address).toBe(first.address);
  });

  it('falls back to a "path:" address where the engine has no randomUUID', () => {
    vi.stubGlobal('crypto', {});
    try {
      expect(newDeviceAddress()).toMatch(/^path:0\.\d+/);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the registry over a fake navigator.hid', () => {
  let sim: J7Sim;
  let uninstall: () => void;

  beforeEach(() => {
    sim = createJ7Sim({ cable: { connected: true, granted: false }, dongle: { connected: true, granted: false } });
    uninstall = installFakeHid(sim.hid);
  });
  afterEach(() => uninstall());

  it('with nothing granted and no user gesture, asks the chooser once and lists nothing', async () => {
    sim.hid.chooserDefault = 'no-gesture';
    await expect(HidRegistry.devices(false, vendorConfigFilter)).resolves.toEqual([]);
    expect(sim.hid.chooserRequests).toEqual([vendorConfigFilter]);
    expect(sim.cable.config!._address).toBeUndefined();
  });

  it('lists granted config interfaces as records, the receiver under its normalised name', async () => {
    sim.grant('cable');
    sim.grant('dongle');
    const records = await HidRegistry.devices();
    expect(records.map((r) => [r.productName, r.vendorId, r.productId, r.interface])).toEqual([
      ['KORVELINE J7', 0xa8a4, 0x4001, 1],
      ['USB DONGLE', 0xa8a5, 0x4002, 1],
    ]);
    expect(records[0]._device).toBe(sim.cable.config);
    expect(Object.keys(records[0])).toEqual(['_device', 'interface', 'vendorId', 'productId', 'address', 'productName']);
    expect(sim.hid.chooserRequests).toHaveLength(0);
  });

  it('opens the chooser when the list is empty and lists what the user picked', async () => {
    sim.chooseNext('dongle');
    const records = await HidRegistry.devices(false, vendorConfigFilter);
    expect(records.map((r) => r.productName)).toEqual(['USB DONGLE']);
  });

  it('opens the chooser when forced even with granted devices', async () => {
    sim.grant('cable');
    sim.chooseNext('dongle');
    const records = await HidRegistry.devices(true, vendorConfigFilter);
    expect(records.map((r) => r.productName)).toEqual(['KORVELINE J7', 'USB DONGLE']);
  });

  it('requestDevice registers every chosen device and returns the lowest vendor id', async () => {
    sim.hid.chooseNext((candidates) => [...candidates].reverse());
    const chosen = await HidRegistry.requestDevice(vendorConfigFilter);
    expect(chosen).toBe(sim.cable.config);
    expect(sim.dongle.config!._address).toBeDefined();
    await expect(HidRegistry.requestDevice([])).resolves.toBeDefined();
    sim.hid.chooseNext('cancel');
    await expect(HidRegistry.requestDevice(vendorConfigFilter)).resolves.toBeUndefined();
    sim.hid.chooseNext('no-gesture');
    await expect(HidRegistry.requestDevice(vendorConfigFilter)).rejects.toThrow(/user gesture/);
  });

  it('leaves out the update interface and devices that are not mice', async () => {
    sim.grant('cable');
    const listed = await HidRegistry.getFilteredDevices();
    expect(listed).toEqual([sim.cable.config]);
  });

  it('gives a replugged device a new address', async () => {
    sim.grant('cable');
    const [before] = await HidRegistry.devices();
    sim.disconnect('cable');
    sim.connect('cable');
    const [after] = await HidRegistry.devices();
    expect(after.address).not.toBe(before.address);
  });

  it('leaves out a keyboard that carries the configuration collection', async () => {
    const keyboard = makeDevice({ vendorId: 0xa8a6, collections: [{ usagePage: 1, usage: 6 }, vendor] });
    sim.hid.grant(keyboard.identity);
    sim.hid.attach(keyboard);
    sim.grant('cable');
    const listed = await HidRegistry.getFilteredDevices();
    expect(listed).toEqual([sim.cable.config]);
  });

  it('lists nothing when getDevices throws', async () => {
    vi.spyOn(sim.hid, 'getDevices').mockRejectedValue(new Error('gone'));
    await expect(HidRegistry.getFilteredDevices()).resolves.toEqual([]);
  });
});

describe('HidDeviceHandle', () => {
  it('opens once, installing the buffering listener before the open completes', async () => {
    const device = makeDevice();
    const { address } = registerDevice(device);
    const handle = new HidDeviceHandle(address);
    expect(device.listenerCount).toBe(1);
    expect(device.opened).toBe(false);
    await handle.openPromise;
    expect(device.opened).toBe(true);
    expect([handle.vendorId, handle.productId, handle.productName, handle.interface]).toEqual([0xa8a4, 0x4001, 'KORVELINE J7', 1]);
  });

  it('a second handle made while the open is pending neither opens again nor adds a listener', async () => {
    const device = makeDevice();
    const { address } = registerDevice(device);
    const first = new HidDeviceHandle(address);
    const second = new HidDeviceHandle(address);
    await Promise.all([first.openPromise, second.openPromise]);
    expect(device.openCalls).toBe(1);
    expect(device.listenerCount).toBe(1);
  });

  it('writes bytes[0] as the report id and the rest as data', async () => {
    const device = makeDevice();
    const sent: [number, number[]][] = [];
    device.onOutputReport = (id, data) => sent.push([id, Array.from(data)]);
    const handle = new HidDeviceHandle(registerDevice(device).address);
    await handle.hid_write([0xf0, 1, 2, 3]);
    expect(sent).toEqual([[0xf0, [1, 2, 3]]]);
  });

  it('after a failed open, logs once and fails every write with the open\'s error', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const device = makeDevice();
    device.failNextOpen = new Error('access denied');
    const handle = new HidDeviceHandle(registerDevice(device).address);
    await settle();
    expect(error).toHaveBeenCalledTimes(1);
    expect(device.opened).toBe(false);
    await expect(handle.hid_write([0xf0, 4])).rejects.toThrow('access denied');
    await expect(handle.hid_write([0xf0, 4])).rejects.toThrow('access denied');
    error.mockRestore();
  });

  it('for an unknown address keeps the defaults, sends nothing and says so', async () => {
    const handle = new HidDeviceHandle('no-such-address');
    expect([handle.vendorId, handle.productId, handle.productName, handle.address, handle.interface]).toEqual([-1, -1, '', '', -1]);
    await expect(handle.hid_write([0xf0, 1])).rejects.toThrow('No device is registered');
  });

  it('addListeners sets the second consumer; the last one installed wins and the buffer still fills', async () => {
    const device = makeDevice();
    const handle = new HidDeviceHandle(registerDevice(device).address);
    await handle.openPromise;
    const older = vi.fn();
    const newer = vi.fn();
    handle.addListeners(older);
    handle.addListeners(newer);
    const read = handle.readP();
    device.deliverInputReport(0x30, [1]);
    expect(older).not.toHaveBeenCalled();
    expect(newer).toHaveBeenCalledTimes(1);
    await expect(read).resolves.toEqual([1]);
  });
});

describe('ConnectionMonitor', () => {
  let sim: J7Sim;
  let uninstall: () => void;

  beforeEach(() => {
    sim = createJ7Sim({ cable: { connected: false, granted: true } });
    uninstall = installFakeHid(sim.hid);
    ConnectionMonitor._listeners = { connect: [], remove: [] };
  });
  afterEach(() => {
    ConnectionMonitor.stopMonitoring();
    uninstall();
  });

  it('passes plug and unplug events on while monitoring, once per subscription however often started', () => {
    const connect = vi.fn();
    const remove = vi.fn();
    ConnectionMonitor.on('connect', connect);
    ConnectionMonitor.on('remove', remove);
    ConnectionMonitor.startMonitoring();
    ConnectionMonitor.startMonitoring();
    sim.connect('cable');
    const { config, ota } = sim.cable;
    sim.disconnect('cable');
    // Both interfaces of the mouse are granted devices of their own.
    expect(connect.mock.calls.map((c) => c[0])).toEqual([config, ota]);
    expect(remove.mock.calls.map((c) => c[0])).toEqual([config, ota]);
    expect(sim.hid.listenerCount('connect')).toBe(1);
  });

  it('calls a listener added twice twice, and off removes both', () => {
    const connect = vi.fn();
    ConnectionMonitor.on('connect', connect);
    ConnectionMonitor.on('connect', connect);
    ConnectionMonitor.startMonitoring();
    sim.connect('cable');
    expect(connect.mock.calls.map((c) => c[0])).toEqual([sim.cable.config, sim.cable.config, sim.cable.ota, sim.cable.ota]);
    ConnectionMonitor.off('connect', connect);
    sim.disconnect('cable');
    sim.connect('cable');
    expect(connect).toHaveBeenCalledTimes(4);
  });

  it('delivers nothing while stopped and flows again after a restart', () => {
    const connect = vi.fn();
    ConnectionMonitor.on('connect', connect);
    ConnectionMonitor.startMonitoring();
    ConnectionMonitor.stopMonitoring();
    sim.connect('cable');
    expect(connect).not.toHaveBeenCalled();
    sim.disconnect('cable');
    ConnectionMonitor.startMonitoring();
    sim.connect('cable');
    expect(connect.mock.calls.map((c) => c[0])).toEqual([sim.cable.config, sim.cable.ota]);
  });
});
