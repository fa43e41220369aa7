/**
 * The device page gets a controller of its own for every visit, and a write of a page the user
 * has left can still land late. Stored profiles keep what either page stored, and a page left
 * sends nothing more to the mouse, so the page open now shows what the mouse holds.
 */
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, it, vi } from 'vitest';
import { DeviceProvider } from '../../context';
import { DeviceController } from '../../device/context';
import { vendorConfigFilter } from '../../device/hid/constants';
import { PROFILES_STORAGE_KEY, defaultProfiles, type Profile } from '../../device/profiles';
import { WRITE_TIMEOUT_MS } from '../../device/transport/CommandTransport';
import { makeRig, t, useContextTestSetup } from './rig';

useContextTestSetup();
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const LANDS_AFTER_MS = WRITE_TIMEOUT_MS + 1500;

const stored = (): { name: string; sleep: number }[] =>
  JSON.parse(localStorage.getItem(PROFILES_STORAGE_KEY)!).map((p: Profile) => ({ name: p.name, sleep: p.defaultConfig.sleep_light }));

/** Shows the controller's page (its provider mounted); the function returned leaves it. */
function showPage(controller: DeviceController): () => void {
  const root = createRoot(document.createElement('div'));
  act(() => root.render(createElement(DeviceProvider, { controller, t, children: null })));
  return () => act(() => root.unmount());
}

/** Row 0 and "Work", which differs from the mouse in its polling rate and sleep time. */
function storeWork({ workActive }: { workActive: boolean }) {
  const work = { ...structuredClone(defaultProfiles[0] as Profile), name: 'Work', active: workActive };
  work.defaultConfig = { ...work.defaultConfig, report_rate: 0, sleep_light: 30 };
  localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([{ ...structuredClone(defaultProfiles[0] as Profile), active: !workActive }, work]));
}

/**
 * The page the user is about to leave: shown, its mouse open, and its writes of `lateCommand`
 * landing only after the write timeout. `landed` says whether a late write's `onLanded` was told.
 */
async function pageWithLateWrites({ workActive, lateCommand }: { workActive: boolean; lateCommand: number }) {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  storeWork({ workActive });
  const left = makeRig();
  const leave = showPage(left.controller);
  await left.open();
  left.sim.setKnobs({ slowWrites: 1, slowWriteMs: LANDS_AFTER_MS, faultCommand: lateCommand });
  let told = false;
  return { left, leave, onLanded: () => (told = true), landed: () => told };
}

it('a late write of a page left lands in its profile, and the profile the page open now created stays stored', async () => {
  const { left, leave, onLanded, landed } = await pageWithLateWrites({ workActive: true, lateCommand: 0x0f });
  const edit = left.controller.applyMouseConfig({ sleep_light: 45 }, onLanded);

  // The user goes home and opens the mouse again while the write is on its way.
  leave();
  const now = new DeviceController({ storage: localStorage, t });
  const opening = now.connectMouse([...vendorConfigFilter], '');
  expect(await edit).toBe(false);
  expect(await opening).toBe(true);
  expect(now.profile.createProfile('Fresh', 1)).toBe(true);

  await expect.poll(landed, { timeout: LANDS_AFTER_MS + 2000 }).toBe(true);
  expect(left.sim.mouse().state.settings.sleepMinutes).toBe(45);
  expect(stored()).toEqual([
    { name: 'onboardConfig', sleep: 10 },
    { name: 'Work', sleep: 45 },
    { name: 'Fresh', sleep: 30 },
  ]);

  // The page open now stores its next change over the list as it stands, late landing included.
  expect(now.profile.renameProfile(2, 'Fresh 2')).toBe(true);
  expect(stored()).toEqual([
    { name: 'onboardConfig', sleep: 10 },
    { name: 'Work', sleep: 45 },
    { name: 'Fresh 2', sleep: 30 },
  ]);
}, 15_000);

it('a switch whose keys land late after the user left its page sends nothing more: the page opened again shows what the mouse holds', async () => {
  const { left, leave, onLanded, landed } = await pageWithLateWrites({ workActive: false, lateCommand: 0x09 });
  const switching = left.controller.switchProfile(1, onLanded);
  // The user goes home and opens the mouse again while the switch is on its way.
  leave();
  const now = new DeviceController({ storage: localStorage, t });
  expect(await now.connectMouse([...vendorConfigFilter], '')).toBe(true);
  expect(await switching).toBe('failed');

  await new Promise((resolve) => setTimeout(resolve, LANDS_AFTER_MS - WRITE_TIMEOUT_MS + 500));
  // Only the key frame went out: its settings were not sent behind the page shown now.
  expect(left.sim.log.sent(0x09).length).toBe(1);
  expect(left.sim.log.sent(0x0f).length).toBe(0);
  const { settings } = left.sim.mouse().state;
  const shown = now.getState().mouseConfigInfo!;
  expect({ rate: settings.reportRate, sleep: settings.sleepMinutes }).toEqual({ rate: shown.report_rate, sleep: shown.sleep_light });
  expect(landed()).toBe(false);
}, 15_000);
