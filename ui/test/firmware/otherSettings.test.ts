/**
 * What the other-settings tab asks of the device context: a factory reset that tells whether
 * the mouse took it and stores nothing it did not take, and the version read again after an update.
 */
import { describe, expect, it, vi } from 'vitest';
import { FirmwareAttempt } from '../../app/detail/tabs/other/firmwareAttempt';
import { makeRig, useContextTestSetup } from '../context/rig';
import { IMAGE_SIZE, makeTestImage } from './rig';

useContextTestSetup();

async function openedWithTwoProfiles() {
  const rig = makeRig();
  rig.sim.mouse().state.settings.sleepMinutes = 60;
  expect(await rig.open()).toBe(true);
  const { controller } = rig;
  controller.profile.createProfile('mine', 0);
  controller.profile.activeProfile(1);
  controller.setProfileIndex(1);
  controller.applyMouseConfig({ sleep_light: 30 });
  await vi.waitFor(() => expect(rig.sim.mouse().state.settings.sleepMinutes).toBe(30));
  rig.sim.log.clear();
  return rig;
}

describe('a factory reset', () => {
  it.each([
    ['the settings write is refused', 1, []],
    // The settings it took are put back.
    ['the key reset is refused', 0, [0x0f, 0x0f]],
  ])('when %s resolves false and stores nothing the mouse did not take', async (_name, failFirst, taken) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rig = await openedWithTwoProfiles();
    const { controller, sim } = rig;
    const mouse = controller.getState().connectedMouse!;
    const before = { stored: localStorage.getItem('mouse_profiles'), state: controller.getState() };
    // The first write fails, or the first succeeds and the second fails.
    if (failFirst) sim.setKnobs({ failWrites: 1 });
    else {
      const receive = sim.mouse().receive.bind(sim.mouse());
      let writes = 0;
      sim.mouse().receive = (id, data) => {
        if (writes++ === 1) sim.setKnobs({ failWrites: 1 });
        receive(id, data);
      };
    }
    await expect(controller.restoreFactorySettings(mouse)).resolves.toBe(false);
    const takenCodes = sim.log.entries.filter((e) => e.iface === 'config' && e.dir === 'out' && e.note !== 'failed').map((e) => e.data[0]);
    expect(takenCodes).toEqual(taken);
    const after = controller.getState();
    expect(after.mouseKeys).toBe(before.state.mouseKeys);
    if (taken.length === 0) {
      expect(localStorage.getItem('mouse_profiles')).toBe(before.stored);
      expect(after.mouseConfigInfo).toBe(before.state.mouseConfigInfo);
    } else {
      // The mouse has its settings back: shown and stored as before, its keys not reset in the profile.
      expect(after.mouseConfigInfo?.sleep_light).toBe(sim.mouse().state.settings.sleepMinutes);
      expect(after.mouseConfigInfo).toBe(before.state.mouseConfigInfo);
      expect(localStorage.getItem('mouse_profiles')).toBe(before.stored);
      expect(controller.profile.profiles[1].mouseKeys).toEqual(JSON.parse(before.stored!)[1].mouseKeys);
    }
  });

  it('without an open mouse resolves false and changes nothing', async () => {
    const rig = await openedWithTwoProfiles();
    const before = { stored: localStorage.getItem('mouse_profiles'), state: rig.controller.getState() };
    await expect(rig.controller.restoreFactorySettings(undefined)).resolves.toBe(false);
    expect(localStorage.getItem('mouse_profiles')).toBe(before.stored);
    expect(rig.controller.getState()).toBe(before.state);
    expect(rig.sim.log.commands()).toEqual([]);
  });

  it('taken by the mouse resolves true and stores the defaults in the active profile', async () => {
    const rig = await openedWithTwoProfiles();
    await expect(rig.controller.restoreFactorySettings(rig.controller.getState().connectedMouse)).resolves.toBe(true);
    expect(rig.commands()).toEqual([0x0f, 0x09]);
    expect(rig.controller.profile.profiles[1].defaultConfig.sleep_light).toBe(rig.sim.mouse().state.settings.sleepMinutes);
  });
});

describe('the version after an update', () => {
  it('is read again from the mouse and shown', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rig = makeRig({ cable: { state: { version: '3.1.1' } } });
    await rig.open();
    vi.stubGlobal('fetch', async () => new Response(makeTestImage(IMAGE_SIZE)));
    const { controller } = rig;
    let finished = false;
    const attempt = new FirmwareAttempt({ onStart() {}, onProgress() {}, onFail() {}, onInterrupted() {}, onFinish: () => (finished = true) });
    await attempt.start(controller.getState().connectedMouse!.api.address, 'http://127.0.0.1:1/image.fot');
    await vi.waitFor(() => expect(finished).toBe(true), { timeout: 20_000 });
    expect(controller.getState().deviceVersion).toBe('3.1.1');
    await expect(controller.readDeviceVersion()).resolves.toBe('3.1.2');
    expect(controller.getState().deviceVersion).toBe('3.1.2');
    vi.unstubAllGlobals();
  });

  it('leaves the version shown when the mouse does not answer', async () => {
    const rig = makeRig({ cable: { state: { version: '3.1.1' } } });
    await rig.open();
    rig.sim.setKnobs({ silent: true });
    await expect(rig.controller.readDeviceVersion()).resolves.toBeUndefined();
    expect(rig.controller.getState().deviceVersion).toBe('3.1.1');
  });
});
