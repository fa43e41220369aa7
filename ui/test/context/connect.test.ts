import { describe, expect, it, vi } from 'vitest';
import { MouseDevice } from '../../device/commands/MouseDevice';
import { initialDeviceState } from '../../device/context';
import { defaultProfiles, PROFILES_STORAGE_KEY, type Profile } from '../../device/profiles';
import { makeRig, t, useContextTestSetup } from './rig';

useContextTestSetup();

const storedProfiles = (): Profile[] => JSON.parse(localStorage.getItem(PROFILES_STORAGE_KEY) ?? 'null');

describe('opening a mouse', () => {
  it('reads version, information, battery, keys and settings in that order and writes nothing', async () => {
    const { sim, controller, commands } = makeRig();
    sim.log.clear();
    expect(await controller.connectMouse()).toBe(true);
    expect(commands()).toEqual([0x04, 0x52, 0x30, 0x08, 0x0e]);

    const state = controller.getState();
    expect(state).toMatchObject({
      deviceStatus: true,
      deviceName: 'KORVELINE J7',
      deviceId: 'KORVELINE J7',
      deviceVersion: '3.1.2',
      dongleVersion: '3.1.2',
      mouseDeviceInfo: '20251225190600-Q417-3311',
      connectMode: '有线连接',
      battery: 87,
      chargeFlag: 0,
      hasMacroType4: true,
      mouseDpi: 1,
      mouseReportRate: 3,
      dpiSyncData: true,
    });
    expect(state.mouseDeviceInfoRef.current).toBe('20251225190600-Q417-3311');
    expect(state.connectedMouse).toBe(window.API);
    expect(state.mouseLayout).toHaveLength(6);
    expect(state.mouseDPIInfo.max).toBe(12000);
    expect(state.mouseDPIGroups).toHaveLength(6);
    expect(state.mouseConfigInfo).toMatchObject({ dpi_index: 1, report_rate: 3, dpi1_value: 800 });
    expect(state.mouseKeys.map((k) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'DPI'].map(t));
  });

  it('loads the profile list on the first opening but changes no profile', async () => {
    const stored = [
      { ...structuredClone(defaultProfiles[0] as Profile), active: false },
      { ...structuredClone(defaultProfiles[0] as Profile), name: 'mine', active: true, mouseKeys: [] },
    ];
    localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify(stored));
    const { sim, controller, open } = makeRig();
    sim.mouse().state.bindings[1] = [0x10, 0x00, 0x04, 0x00];
    await open();
    expect(controller.profile.profiles).toEqual(stored);
    expect(storedProfiles()).toEqual(stored);
  });

  it('reads the receiver under "USB DONGLE" and names its way of connecting', async () => {
    const { sim, controller } = makeRig({ cable: { connected: false, granted: false }, dongle: { connected: true, granted: true } });
    sim.mouse('dongle').state.version = '1.9.9';
    expect(await controller.connectMouse()).toBe(true);
    expect(controller.getState()).toMatchObject({ deviceName: 'USB DONGLE', connectMode: '2.4G连接', hasMacroType4: false });
  });

  it('keeps the earlier values when reads get no answer, and fails no write', async () => {
    const { sim, controller } = makeRig();
    sim.setKnobs({ wrongEcho: 0x77 });
    expect(await controller.connectMouse()).toBe(true);
    const state = controller.getState();
    // No echo test on the version: the 0x77 answer is decoded as it comes.
    expect(state.mouseDeviceInfo).toBe('');
    expect(state.mouseConfigInfo).toBeUndefined();
    expect(state.mouseKeys.map((k) => k.keyName)).toEqual(['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']);
    // Every read waits out its real 500 ms and the battery its 2 s: room for a loaded machine.
  }, 20_000);

  it('fails after marking the device open when the model data cannot be loaded, and reads nothing', async () => {
    const { sim, controller, commands } = makeRig();
    vi.spyOn(MouseDevice.prototype, 'loadDefaultConfig').mockResolvedValue(undefined);
    sim.log.clear();
    await expect(controller.connectMouse()).rejects.toThrow('KORVELINE J7');
    expect(controller.getState()).toMatchObject({ deviceStatus: true, deviceName: '', mouseKeys: [] });
    expect(controller.getState().connectedMouse).toBeDefined();
    expect(controller.profile.profiles).toEqual([]);
    expect(commands()).toEqual([]);
  });

  it.each([
    // Named by the merge (translated) when answered; the model's own names when not.
    ['answered', {}, ['rightButton', 'leftButton', 'middleButton', 'backward', 'forward', 'DPI'].map(t)],
    ['unanswered', { wrongEcho: 0x77 }, ['leftButton', 'rightButton', 'middleButton', 'backward', 'forward', 'dpi']],
  ] as const)('marks the keys read only once the key read is over (%s), with the keys it gave', async (_, knobs, names) => {
    const { sim, controller } = makeRig();
    sim.mouse().state.bindings[0] = [0x20, 0x02, 0, 0];
    sim.mouse().state.bindings[1] = [0x20, 0x01, 0, 0];
    sim.setKnobs(knobs);
    const seen: { keysRead: boolean; names: string[]; keyReads: number }[] = [];
    controller.subscribe(() => {
      const state = controller.getState();
      seen.push({ keysRead: state.keysRead, names: state.mouseKeys.map((k) => k.keyName), keyReads: sim.log.sent(0x08).length });
    });
    await controller.connectMouse();
    const first = seen.findIndex((entry) => entry.keysRead);
    // The model's keys were shown unread first; the flag came with the keys the read gave.
    expect(seen.slice(0, first).some((entry) => entry.names.length === 6)).toBe(true);
    expect(seen.slice(0, first).every((entry) => !entry.keysRead)).toBe(true);
    expect(seen[first]).toEqual({ keysRead: true, names, keyReads: 1 });
    expect(controller.getState().keysRead).toBe(true);
  }, 20_000);

  it('counts the mouse open together with its model, name and connection, so the page draws them at once', async () => {
    const { controller } = makeRig();
    const opened: Partial<ReturnType<typeof controller.getState>>[] = [];
    controller.subscribe(() => {
      const state = controller.getState();
      if (state.deviceStatus && opened.length === 0) opened.push({ ...state });
    });
    await controller.connectMouse();
    expect(opened[0]).toMatchObject({ deviceName: 'KORVELINE J7', connectMode: '有线连接', keysRead: false });
    expect(opened[0]?.mouseLayout).toHaveLength(6);
    expect(opened[0]?.mouseDPIGroups?.length).toBeGreaterThan(0);
    expect(controller.profile.profiles.length).toBeGreaterThan(0);
  }, 20_000);

  it('an opening cut short before the key read still marks the keys read', async () => {
    const { controller } = makeRig();
    vi.spyOn(MouseDevice.prototype, 'getVersionInfo').mockRejectedValue(new Error('gone'));
    await expect(controller.connectMouse()).rejects.toThrow('gone');
    expect(controller.getState()).toMatchObject({ deviceStatus: true, keysRead: true });
  });

  it('with no version answer shows an empty version and offers no macro type 4', async () => {
    const { sim, controller } = makeRig();
    sim.setKnobs({ dropWrites: 1 });
    await controller.connectMouse();
    expect(controller.getState()).toMatchObject({ deviceVersion: '', hasMacroType4: false });
  });
});

describe('choosing the mouse to open', () => {
  const both = { dongle: { connected: true, granted: true } } as const;

  it.each([
    ['an empty name opens the lowest vendor id', '', 'cable'],
    ['an exact name opens that one', 'USB DONGLE', 'dongle'],
    ['the cable by its own name', 'KORVELINE J7', 'cable'],
  ] as const)('two granted mice: %s', async (_, name, expected) => {
    const { controller, commands } = makeRig(both);
    expect(await controller.connectMouse([], name)).toBe(true);
    expect(commands(expected)).toHaveLength(5);
    expect(commands(expected === 'cable' ? 'dongle' : 'cable')).toEqual([]);
  });

  it('two granted mice and an empty name: the lower vendor id wins over the registry order', async () => {
    // The receiver (0xA8A5) is plugged first, so the registry lists it before the cable (0xA8A4).
    const { sim, controller, commands } = makeRig({ cable: { connected: false, granted: true }, dongle: { connected: true, granted: true } });
    sim.connect('cable');
    expect(await controller.connectMouse([], '')).toBe(true);
    expect(controller.getState().deviceName).toBe('KORVELINE J7');
    expect(commands('dongle')).toEqual([]);
  });

  it('two granted mice and a name neither has: false, state unchanged but for the reason', async () => {
    const { controller, commands } = makeRig(both);
    expect(await controller.connectMouse([], 'KORVELINE X')).toBe(false);
    expect(controller.getState()).toEqual({ ...initialDeviceState(), openFailure: { kind: 'gone', productName: 'KORVELINE X', message: '' } });
    expect([...commands('cable'), ...commands('dongle')]).toEqual([]);
    expect(console.log).toHaveBeenCalledWith('connectedMouse undefined, not find device!');
  });

  it('one granted mouse is opened whatever the name', async () => {
    const { controller } = makeRig();
    expect(await controller.connectMouse([], 'something else')).toBe(true);
  });

  it('no granted mouse: false', async () => {
    const { sim, controller } = makeRig({ cable: { connected: true, granted: false } });
    sim.hid.chooserDefault = 'cancel';
    expect(await controller.connectMouse()).toBe(false);
    expect(controller.getState().deviceStatus).toBe(false);
  });
});

describe('the key list merge', () => {
  it('keeps the default for type 0 and 0xFF, names the rest, and names macros from the stored list', async () => {
    localStorage.setItem(
      'macro_KORVELINE J7',
      JSON.stringify([
        { name: 'combo', type: 0, actions: [] },
        { name: 'spray', type: 3, actions: [] },
      ]),
    );
    const { sim, controller, open } = makeRig();
    sim.mouse().state.bindings.splice(
      0,
      5,
      [0x20, 0x01, 0, 0],
      [0x70, 0x01, 0, 0x03],
      [0xff, 0xff, 0xff, 0xff],
      [0x70, 0x03, 0, 0x00],
      [0x00, 0x00, 0x00, 0x00],
    );
    await open();
    const keys = controller.getState().mouseKeys;
    expect(keys[1]).toEqual({ index: 1, keyValue: 1, keyName: 'spray', lang: '104', type: 112, code1: 1, code2: 0, code3: 3 });
    expect(keys[2]).toEqual({ index: 2, keyValue: 2, keyName: 'middleButton', lang: '105', type: 32, code1: 4, code2: 0, code3: 0 });
    expect(keys[3].keyName).toBe('t(530)4');
    expect(keys[4]).toMatchObject({ keyName: 'forward', type: 32, code1: 16 });
  });
});

describe('battery', () => {
  it('a zero level at opening changes nothing; later reports set both values, zero included', async () => {
    const { sim, controller, open } = makeRig({ cable: { state: { battery: 0, charging: 1 } } });
    await open();
    expect(controller.getState()).toMatchObject({ battery: 0, chargeFlag: 0 });
    sim.mouse().sendBattery(40, 1);
    await expect.poll(() => controller.getState().battery).toBe(40);
    expect(controller.getState().chargeFlag).toBe(1);
    sim.mouse().sendBattery(0, 0);
    await expect.poll(() => controller.getState().chargeFlag).toBe(0);
    expect(controller.getState().battery).toBe(0);
  });

  it('a battery report that never comes does not stop the opening, and later reports still arrive', async () => {
    const { sim, controller, commands } = makeRig();
    const mouse = sim.mouse();
    const receive = mouse.receive.bind(mouse);
    mouse.receive = (reportId, bytes) => {
      if (bytes[0] !== 0x30) receive(reportId, bytes);
    };
    sim.log.clear();
    expect(await controller.connectMouse()).toBe(true);
    expect(commands()).toEqual([0x04, 0x52, 0x08, 0x0e]);
    expect(controller.getState()).toMatchObject({ battery: 0, mouseDpi: 1 });
    mouse.sendBattery(55, 0);
    await expect.poll(() => controller.getState().battery).toBe(55);
  }, 15_000);
});

describe('reports after opening', () => {
  it('follow the DPI level, polling rate and status', async () => {
    const { sim, controller, open } = makeRig();
    await open();
    sim.mouse().sendDpiStatus(4, 2);
    await expect.poll(() => controller.getState().mouseDpi).toBe(4);
    expect(controller.getState().mouseReportRate).toBe(2);
    sim.mouse().sendStatus(0);
    sim.mouse().sendStatus(5);
    await expect.poll(() => controller.getState().mouseStatus).toBe(5);
  });

  it('disconnecting marks the device closed and sends nothing', async () => {
    const { controller, open, commands } = makeRig();
    await open();
    controller.disconnectMouse();
    expect(controller.getState()).toMatchObject({ deviceStatus: false, connectedMouse: undefined });
    expect(commands()).toEqual([]);
  });
});

describe('opening again while the page stays open', () => {
  it('updates the built-in profile, while edits go to it, with the keys and settings read; other profiles keep theirs', async () => {
    const { sim, controller, open } = makeRig();
    await open();
    const { profile } = controller;
    expect(profile.createProfile('second', 0)).toBe(true);
    const second = structuredClone(profile.profiles[1]);
    controller.disconnectMouse();

    const mouse = sim.mouse();
    mouse.state.bindings[2] = [0x10, 0x01, 0x06, 0x00];
    mouse.state.settings.dpiIndex = 3;
    mouse.state.settings.sleepMinutes = 30;
    expect(await controller.connectMouse()).toBe(true);

    const [first, after] = profile.profiles;
    expect(first.mouseKeys[2]).toMatchObject({ type: 16, code1: 1, code2: 6, keyName: 't(copy)' });
    expect(first.defaultConfig).toMatchObject({ dpi_index: 3, sleep_light: 30 });
    expect(after).toEqual(second);
    expect(storedProfiles()[0].defaultConfig).toMatchObject({ dpi_index: 3 });
  });
});
