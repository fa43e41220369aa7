import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MouseDevice } from '../../device/commands/MouseDevice';
import type { ConfigBlock, MouseKey } from '../../device/commands/types';
import { HidRegistry, registerDevice } from '../../device/hid/HidRegistry';
import type { Macro } from '../../device/macros/macro';
import { CommandTransport } from '../../device/transport/CommandTransport';
import { createJ7Sim, type J7Sim, type ProductKey } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';
import { decodeMacroImage } from '../../sim/macroMemory';
import { makeDevice } from './helpers';

/** The command set over the simulated mouse, through the registry, the handle and the queue. */
let sim: J7Sim;
let uninstall: () => void;

async function open(key: ProductKey = 'cable'): Promise<MouseDevice> {
  const records = await HidRegistry.devices();
  const record = records.find((r) => r._device === sim.product(key).config)!;
  const mouse = new MouseDevice(new CommandTransport(record.address));
  await mouse.api.getHID().openPromise;
  return mouse;
}

beforeEach(() => {
  sim = createJ7Sim({ cable: { connected: true, granted: true }, dongle: { connected: true, granted: true } });
  uninstall = installFakeHid(sim.hid);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('reads return the mouse\'s state', () => {
  it('version, information, battery', async () => {
    const mouse = await open();
    Object.assign(sim.mouse().state, { version: '2.0.4', info: '20260101120000-Q417-0001', battery: 42, charging: 1 });
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '2.0.4' });
    await expect(mouse.getMouseInfo()).resolves.toBe('20260101120000-Q417-0001');
    await expect(mouse.getBatteryInfo()).resolves.toEqual({ battery_value: 42, charge_flag: 1 });
  });

  it('bindings', async () => {
    const mouse = await open();
    sim.mouse().state.bindings[3] = [0x10, 0x01, 0x06, 0x00];
    const keys = await mouse.getMouseKeys();
    expect(keys!.map((k) => [k.type, k.code1, k.code2, k.code3])).toEqual([
      [0x20, 1, 0, 0], [0x20, 2, 0, 0], [0x20, 4, 0, 0], [0x10, 1, 6, 0], [0x20, 16, 0, 0], [0x21, 0x55, 0, 0],
    ]);
  });

  it('settings, and the blank block of a freshly flashed mouse', async () => {
    const mouse = await open();
    const settings = sim.mouse().state.settings;
    Object.assign(settings, { reportRate: 2, dpiCount: 4, dpiIndex: 3, dpi: [400, 900, 1800, 3600, 7200, 26000], scroll: 1, sleepMinutes: 45, sensor: 1, wakeup: 1 });
    await expect(mouse.getMouseConfigInfo()).resolves.toMatchObject({
      report_rate: 2, dpi_count: 4, dpi_flag: 4, dpi_index: 3,
      dpi1_value: 400, dpi2_value: 900, dpi3_value: 1800, dpi4_value: 3600, dpi5_value: 7200, dpi6_value: 26000,
      scroll_flag: 1, sleep_light: 45, sensor_flag: 1, wakeup_flag: 1, move_light_flag: 0,
    });
    sim.mouse().state.blankSettings = true;
    await expect(mouse.getMouseConfigInfo()).resolves.toMatchObject({ dpi5_value: 5000, sensor_flag: 53 });
  });

  it('the receiver answers the same way and is reached through the 2.4G mode', async () => {
    const mouse = await open('dongle');
    sim.mouse('dongle').state.version = '1.0.9';
    expect(mouse.productName).toBe('USB DONGLE');
    await expect(mouse.getConnectMode()).resolves.toBe('2.4G连接');
    await expect(mouse.getVersionInfo()).resolves.toEqual({ version: '1.0.9' });
    expect(sim.log.commands('cable')).toEqual([]);
  });
});

describe('writes change the mouse\'s state', () => {
  const key = (i: number, type: number, code1: number, code2 = 0, code3 = 0): MouseKey => ({ index: i, keyValue: i, keyName: '', lang: '', type, code1, code2, code3 });

  it('key write, then reset', async () => {
    const mouse = await open();
    const keys = [key(0, 0x20, 1), key(1, 0x10, 0x02, 0x04), key(2, 0x30, 0xe9), key(3, 0x70, 0, 0, 2), key(4, 0xf0, 1, 3), key(5, 0x20, 4)];
    await mouse.setMouseKeys(keys);
    expect(sim.mouse().state.bindings).toEqual([
      [0x20, 1, 0, 0], [0x10, 2, 4, 0], [0x30, 0xe9, 0, 0], [0x70, 0, 0, 2], [0xf0, 1, 3, 0],
      [0x21, 0x55, 0, 0], [0x21, 0x38, 1, 0], [0x21, 0x38, 0xff, 0],
    ]);
    await expect(mouse.getMouseKeys()).resolves.toMatchObject([{ type: 0x20 }, { type: 0x10, code1: 2, code2: 4 }, {}, {}, {}, {}]);
    await mouse.resetAllMouseKeys();
    expect(sim.mouse().state.bindings.slice(4)).toEqual([[0x20, 16, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]]);
  });

  it('settings write, read back unchanged', async () => {
    const mouse = await open();
    const block = (await mouse.getMouseConfigInfo())!;
    const changed: ConfigBlock = { ...block, report_rate: 0, dpi_count: 3, dpi_index: 2, dpi3_value: 4000, scroll_flag: 1, sleep_light: 0, wakeup_flag: 0, move_light_flag: 5 };
    await mouse.setMouseConfigData(changed);
    expect(sim.mouse().state.settings).toMatchObject({ reportRate: 0, dpiCount: 3, dpiIndex: 2, scroll: 1, sleepMinutes: 0, moveLight: 5 });
    expect(sim.mouse().state.settings.dpi[2]).toBe(4000);
    await expect(mouse.getMouseConfigInfo()).resolves.toEqual({ ...changed, dpi_flag: 3 });
  });

  it('macros go into the macro memory, packet by packet, then the commit', async () => {
    const mouse = await open();
    const macros: Macro[] = [
      {
        name: 'a',
        type: 0,
        actions: [
          { id: '1', type: 1, webCode: 'KeyA', action: 'keydown' },
          { id: '2', type: 2, action: '', delay: 30 },
          { id: '3', type: 1, webCode: 'KeyA', action: 'keyup' },
        ],
      },
      { name: 'empty', type: 2, actions: [] },
      { name: 'click', type: 3, actions: [{ id: '4', type: 3, webCode: '2', action: 'mousedown' }, { id: '5', type: 3, webCode: 2, action: 'mouseup' }] },
    ];
    await mouse.setMacro(macros);
    const memory = sim.mouse().macros;
    expect(memory.rejected).toEqual([]);
    expect(memory.commits).toBe(1);
    expect(decodeMacroImage(memory.image(0)!)).toEqual([
      {
        index: 0,
        offset: 68,
        events: [
          { delay: 30, kind: 2, press: true, last: false, code: 4 },
          { delay: 2, kind: 2, press: false, last: true, code: 4 },
        ],
      },
      { index: 1, offset: 64, events: [] },
      {
        index: 2,
        offset: 76,
        events: [
          { delay: 2, kind: 3, press: true, last: false, code: 2 },
          { delay: 2, kind: 3, press: false, last: true, code: 2 },
        ],
      },
    ]);
    expect(sim.log.commands()).toEqual([0x0d, 0x0d, 0x10]);
  });
});

describe('model defaults', () => {
  it('come from the model file of the product', async () => {
    const mouse = await open();
    const defaults = (await mouse.loadDefaultConfig())!;
    expect(defaults.keysLayout).toHaveLength(6);
    expect(defaults.keys.map((k) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']);
    expect(defaults.config).toMatchObject({ report_rate: 3, dpi_index: 1, dpi5_value: 6400 });
    expect(defaults.dpi).toHaveLength(6);
    expect(defaults.dpiConfig.max).toBe(12000);
  });

  it('are nothing, with a log line, when they cannot be found', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const nameless = makeDevice({ productName: undefined as unknown as string });
    const mouse = new MouseDevice(new CommandTransport(registerDevice(nameless).address));
    await expect(mouse.loadDefaultConfig()).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith('Failed to load mouse config:', expect.any(Error));
  });
});

describe('a misbehaving mouse', () => {
  it('silent: reads give nothing after their wait, a write the mouse accepted still counts as sent', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const mouse = await open();
    sim.setKnobs({ silent: true });
    const reads = Promise.all([mouse.getVersionInfo(), mouse.getMouseInfo(), mouse.getMouseKeys(), mouse.getMouseConfigInfo(), mouse.setMouseKeys([])]);
    await vi.advanceTimersByTimeAsync(5 * 500);
    await expect(reads).resolves.toEqual([{ version: '' }, '', undefined, undefined, true]);
  });

  it('a wrong echo makes the echo-tested reads give no result', async () => {
    const mouse = await open();
    sim.setKnobs({ wrongEcho: 0x77 });
    await expect(mouse.getMouseKeys()).resolves.toBeUndefined();
    await expect(mouse.getMouseConfigInfo()).resolves.toBeUndefined();
    await expect(mouse.getMouseInfo()).resolves.toBe('');
  });

  it('a dropped write leaves the state and the queue goes on after the wait', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const mouse = await open();
    sim.setKnobs({ dropWrites: 1 });
    const write = mouse.setMouseConfigData({ report_rate: 0, dpi_count: 1, dpi_index: 0 });
    const read = mouse.getMouseConfigInfo();
    await vi.advanceTimersByTimeAsync(500);
    await write;
    await expect(read).resolves.toMatchObject({ report_rate: 3, dpi_count: 6 });
    expect(sim.log.entries.filter((e) => e.dir === 'out').map((e) => e.note)).toEqual(['dropped', 'answered']);
  });

  it('an unsolicited report during the wait is raised as an event and is not taken for the answer', async () => {
    const mouse = await open();
    const statu = vi.fn();
    mouse.on('statu', statu);
    sim.setKnobs({ latencyMs: 20 });
    const keys = mouse.getMouseKeys();
    sim.mouse().pressDpiButton();
    await expect(keys).resolves.toHaveLength(6);
    expect(statu).toHaveBeenCalledWith({ dpi: 2, reportRate: 3 });
  });
});
