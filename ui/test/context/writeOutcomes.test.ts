/**
 * Every edit of the key list and the settings block ends with the screen and the profile
 * showing what the mouse holds: a refused write is undone, a send that lands only after the
 * transport's bound is taken as the final word, and one that never settles stays undone.
 * The two key restores go the same way as any other edit.
 */
import { describe, expect, it, vi } from 'vitest';
import type { MouseKey } from '../../device/commands/types';
import type { DeviceController } from '../../device/context';
import { WRITE_TIMEOUT_MS } from '../../device/transport/CommandTransport';
import type { J7Knobs, J7Sim } from '../../sim';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
/** Past the transport's bound, but well before the bound of the test. */
const LATE_MS = WRITE_TIMEOUT_MS + 400;

const KEY_A: Pick<MouseKey, 'type' | 'code1' | 'code2' | 'code3' | 'keyName'> = { type: 0x10, code1: 0, code2: 4, code3: 0, keyName: 'A' };
const withKeyA = (keys: readonly MouseKey[], position: number) => keys.map((key, i) => (i === position ? { ...key, ...KEY_A } : key));

/** The cable mouse opened, with the profile at `profileIndex` holding what the mouse holds. */
async function opened() {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const rig = makeRig();
  await rig.open();
  const { controller } = rig;
  controller.profile.updateMouseKeys(0, controller.getState().mouseKeys);
  controller.profile.updateMouseConfig(0, controller.getState().mouseConfigInfo!);
  return rig;
}

/** The record of button `position` as the mouse holds it, the screen shows it and the profile stores it. */
function keyEverywhere(controller: DeviceController, sim: J7Sim, position: number) {
  const record = (key: MouseKey) => [key.type, key.code1, key.code2, key.code3];
  return {
    mouse: sim.mouse().state.bindings[position],
    shown: record(controller.getState().mouseKeys[position]),
    stored: record(controller.profile.profiles[0].mouseKeys[position]),
  };
}

const sleepEverywhere = (controller: DeviceController, sim: J7Sim) => ({
  mouse: sim.mouse().state.settings.sleepMinutes,
  shown: controller.getState().mouseConfigInfo?.sleep_light,
  stored: controller.profile.profiles[0].defaultConfig.sleep_light,
});

/** Each kind of edit: how to start it, and where its effect shows (as the mouse, the screen and the profile hold it). */
const edits = [
  {
    name: 'a settings change',
    prepare: async () => {},
    edit: (c: DeviceController) => c.applyMouseConfig({ sleep_light: 25 }),
    read: (c: DeviceController, sim: J7Sim) => sleepEverywhere(c, sim),
    old: 10,
    changed: 25,
  },
  {
    name: 'a key assignment',
    prepare: async () => {},
    edit: (c: DeviceController) => c.applyMouseKeys((keys) => withKeyA(keys, 2)),
    read: (c: DeviceController, sim: J7Sim) => keyEverywhere(c, sim, 2),
    old: [0x20, 0x04, 0, 0],
    changed: [0x10, 0, 4, 0],
  },
  {
    name: 'restoring one key',
    prepare: async (c: DeviceController) => expect(await c.applyMouseKeys((keys) => withKeyA(keys, 2))).toBe(true),
    edit: (c: DeviceController) => c.resetSingleKey(c.getState().connectedMouse, 2),
    read: (c: DeviceController, sim: J7Sim) => keyEverywhere(c, sim, 2),
    old: [0x10, 0, 4, 0],
    changed: [0x20, 0x04, 0, 0],
  },
  {
    name: 'restoring all keys',
    prepare: async (c: DeviceController) => expect(await c.applyMouseKeys((keys) => withKeyA(keys, 2))).toBe(true),
    edit: (c: DeviceController) => c.resetAllMouseKeys(c.getState().connectedMouse),
    read: (c: DeviceController, sim: J7Sim) => keyEverywhere(c, sim, 2),
    old: [0x10, 0, 4, 0],
    changed: [0x20, 0x04, 0, 0],
  },
];

async function editWith(knobs: Partial<J7Knobs>, { prepare, edit }: (typeof edits)[number]) {
  const rig = await opened();
  await prepare(rig.controller);
  rig.sim.setKnobs(knobs);
  return { ...rig, outcome: await edit(rig.controller) };
}

describe('what the user sees of a write', () => {
  it.each(edits)('$name the mouse takes: true, and shown, stored and held', async (kind) => {
    const { controller, sim, outcome } = await editWith({}, kind);
    expect(outcome).toBe(true);
    expect(kind.read(controller, sim)).toEqual({ mouse: kind.changed, shown: kind.changed, stored: kind.changed });
  });

  it.each(edits)('$name the mouse refuses: false, and the screen and profile show what the mouse holds', async (kind) => {
    const { controller, sim, outcome } = await editWith({ failWrites: 1 }, kind);
    expect(outcome).toBe(false);
    expect(kind.read(controller, sim)).toEqual({ mouse: kind.old, shown: kind.old, stored: kind.old });
  });

  it.each(edits)('$name whose send settles after the bound but lands: the screen and profile end with it', async (kind) => {
    const { controller, sim, outcome } = await editWith({ slowWrites: 1, slowWriteMs: LATE_MS }, kind);
    // Not taken within the bound: told as such, and shown as the mouse was known to be.
    expect(outcome).toBe(false);
    expect(kind.read(controller, sim)).toMatchObject({ shown: kind.old, stored: kind.old });
    await wait(LATE_MS - WRITE_TIMEOUT_MS + 200);
    expect(kind.read(controller, sim)).toEqual({ mouse: kind.changed, shown: kind.changed, stored: kind.changed });
  });

  it('a late landing does not undo an edit made after the first one was given up', async () => {
    const { controller, sim } = await opened();
    sim.setKnobs({ slowWrites: 1, slowWriteMs: LATE_MS });
    expect(await controller.applyMouseConfig({ sleep_light: 25 })).toBe(false);
    expect(await controller.applyMouseConfig({ sleep_light: 40 })).toBe(true);
    await wait(LATE_MS - WRITE_TIMEOUT_MS + 200);
    // The mouse took 25 and then 40: it holds 40, and so do the screen and the profile.
    expect(sleepEverywhere(controller, sim)).toEqual({ mouse: 40, shown: 40, stored: 40 });
  });

  it('a settings change that lands late tells the DPI tab to take its levels from the block again', async () => {
    const { controller, sim } = await opened();
    sim.setKnobs({ slowWrites: 1, slowWriteMs: LATE_MS });
    expect(await controller.applyMouseConfig({ dpi_index: 4 })).toBe(false);
    expect(controller.getState()).toMatchObject({ mouseDpi: 1, dpiSyncData: true });
    controller.setDpiSyncData(false);
    await wait(LATE_MS - WRITE_TIMEOUT_MS + 200);
    expect(controller.getState()).toMatchObject({ mouseDpi: 4, mouseConfigInfo: { dpi_index: 4 }, dpiSyncData: true });
    expect(sim.mouse().state.settings.dpiIndex).toBe(4);
  });

  it('a send that never settles: false, the screen and profile keep the old value, and later writes still go out', async () => {
    const { controller, sim } = await opened();
    sim.setKnobs({ slowWrites: 1, slowWriteMs: Infinity });
    // Taken by the mouse model at once, but its send never settles: nothing says it landed.
    expect(await controller.applyMouseConfig({ scroll_flag: 1 })).toBe(false);
    expect(controller.getState().mouseConfigInfo?.scroll_flag).toBe(0);
    expect(controller.profile.profiles[0].defaultConfig.scroll_flag).toBe(0);
    expect(await controller.applyMouseConfig({ sleep_light: 30 })).toBe(true);
    expect(sleepEverywhere(controller, sim)).toEqual({ mouse: 30, shown: 30, stored: 30 });
  });
});
