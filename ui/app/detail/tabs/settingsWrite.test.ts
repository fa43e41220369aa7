import { describe, expect, it, vi } from 'vitest';
import { WRITE_TIMEOUT_MS } from '@/device/transport/CommandTransport';
import { makeRig, useContextTestSetup } from '@/test/context/rig';
import { settingsNotices, writeSettings, type ToastOptions, type ToastPort } from './settingsWrite';

useContextTestSetup();

async function opened() {
  const rig = makeRig();
  await rig.open();
  // The first opening leaves the profile as stored; give it the mouse's block to compare with.
  rig.controller.profile.updateMouseConfig(0, rig.controller.getState().mouseConfigInfo!);
  return rig;
}

describe('writeSettings', () => {
  it('a change the mouse takes is shown, stored and written', async () => {
    const { controller, sim } = await opened();
    expect(await writeSettings(controller, { sleep_light: 25 })).toBe('written');
    expect(controller.getState().mouseConfigInfo?.sleep_light).toBe(25);
    expect(controller.profile.profiles[0].defaultConfig.sleep_light).toBe(25);
    expect(sim.mouse().state.settings.sleepMinutes).toBe(25);
  });

  it('a change the mouse refused leaves the screen and the profile with what the mouse holds', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { controller, sim } = await opened();
    const before = controller.getState().mouseConfigInfo;
    sim.setKnobs({ failWrites: 1 });
    controller.setDpiSyncData(false);

    expect(await writeSettings(controller, { sleep_light: 25 })).toBe('failed');
    expect(controller.getState().mouseConfigInfo).toEqual(before);
    expect(controller.profile.profiles[0].defaultConfig.sleep_light).toBe(before?.sleep_light);
    expect(controller.getState().dpiSyncData).toBe(true);
  });

  it('a report the mouse refused: failed, and the DPI tab is told to take the block again', async () => {
    const { controller, sim } = await opened();
    const before = controller.getState().mouseConfigInfo;
    controller.setDpiSyncData(false);
    sim.setKnobs({ failWrites: 1 });
    expect(await writeSettings(controller, { dpi_index: 4 })).toBe('failed');
    expect(controller.getState().mouseConfigInfo).toEqual(before);
    expect(controller.getState().dpiSyncData).toBe(true);
    expect(sim.mouse().state.settings.dpiIndex).toBe(1);
  });

  it('a refused change does not undo a later one shown meanwhile', async () => {
    const { controller } = await opened();
    const apply = controller.applyMouseConfig;
    let refuse = true;
    controller.applyMouseConfig = async (change) => {
      const refused = refuse;
      refuse = false;
      const result = apply(change);
      return refused ? (await result, false) : result;
    };
    const first = writeSettings(controller, { sleep_light: 25 });
    const second = writeSettings(controller, { scroll_flag: 1 });
    expect(await first).toBe('failed');
    expect(await second).toBe('written');
    expect(controller.getState().mouseConfigInfo).toMatchObject({ sleep_light: 25, scroll_flag: 1 });
  });

  it('a change whose send lands after the bound: failed at first, then told, shown and stored', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { controller, sim } = await opened();
    sim.setKnobs({ slowWrites: 1, slowWriteMs: WRITE_TIMEOUT_MS + 300 });
    let landed!: () => void;
    const told = new Promise<void>((resolve) => (landed = resolve));
    expect(await writeSettings(controller, { scroll_flag: 1 }, { onLanded: landed })).toBe('failed');
    expect(controller.getState().mouseConfigInfo?.scroll_flag).toBe(0);
    await told;
    expect(controller.getState().mouseConfigInfo?.scroll_flag).toBe(1);
    expect(controller.profile.profiles[0].defaultConfig.scroll_flag).toBe(1);
    expect(sim.mouse().state.settings.scroll).toBe(1);
  });

  it('without a mouse or a block nothing is written, not even the screen', async () => {
    const { controller, sim } = await opened();
    controller.disconnectMouse();
    const before = controller.getState().mouseConfigInfo;
    expect(await writeSettings(controller, { sleep_light: 25 })).toBe('skipped');
    expect(controller.getState().mouseConfigInfo).toBe(before);
    expect(sim.log.sent(0x0f)).toHaveLength(0);
  });
});

/** A toast function like the UI kit's: one toast per id, shown until it expires. */
function fakeToasts() {
  const shown = new Map<string, Pick<ToastOptions, 'status' | 'title'>>();
  const toast: ToastPort = Object.assign((options: ToastOptions & { id: string }) => shown.set(options.id, { status: options.status, title: options.title }), {
    isActive: (id: string) => shown.has(id),
    update: (id: string, options: ToastOptions) => void shown.set(id, { status: options.status, title: options.title }),
  });
  return { toast, shown, expire: (id: string) => shown.delete(id) };
}

describe('the notices of a change that lands late', () => {
  it.each([
    ['after its failure toast has gone: a new toast says it was set', true],
    ['while its failure toast is shown: that toast says it was set', false],
  ])('%s', async (_name, toastGone) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { controller, sim } = await opened();
    const toasts = fakeToasts();
    const notices = settingsNotices(toasts.toast, 'dpi-write', (key) => `t(${key})`);
    sim.setKnobs({ slowWrites: 1, slowWriteMs: WRITE_TIMEOUT_MS + 300 });

    expect(await writeSettings(controller, { dpi_index: 4 }, { onLanded: notices.takenLate })).toBe('failed');
    notices.notTaken();
    expect(toasts.shown.get('dpi-write')).toEqual({ status: 'error', title: 't(settingNotTaken)' });
    expect(controller.getState().mouseDpi).toBe(1);
    if (toastGone) toasts.expire('dpi-write');

    await expect.poll(() => toasts.shown.get('dpi-write'), { timeout: 3000 }).toEqual({ status: 'success', title: 't(settingTakenLate)' });
    expect(controller.getState()).toMatchObject({ mouseDpi: 4, mouseConfigInfo: { dpi_index: 4 } });
    expect(sim.mouse().state.settings.dpiIndex).toBe(4);
  });
});
