/**
 * The device page gets a controller of its own for every visit, and a write of a page the user
 * has left can still land late. What that page stores then must not drop what the page open now
 * has stored meanwhile, and the reverse.
 */
import { expect, it, vi } from 'vitest';
import { DeviceController } from '../../device/context';
import { vendorConfigFilter } from '../../device/hid/constants';
import { PROFILES_STORAGE_KEY, defaultProfiles, type Profile } from '../../device/profiles';
import { WRITE_TIMEOUT_MS } from '../../device/transport/CommandTransport';
import { makeRig, t, useContextTestSetup } from './rig';

useContextTestSetup();

const LANDS_AFTER_MS = WRITE_TIMEOUT_MS + 1500;

const stored = (): { name: string; sleep: number }[] =>
  JSON.parse(localStorage.getItem(PROFILES_STORAGE_KEY)!).map((p: Profile) => ({ name: p.name, sleep: p.defaultConfig.sleep_light }));

it('a late write of a page left lands in its profile, and the profile the page open now created stays stored', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const work = { ...structuredClone(defaultProfiles[0] as Profile), name: 'Work', active: true };
  localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([{ ...structuredClone(defaultProfiles[0] as Profile), active: false }, work]));
  const left = makeRig();
  await left.open();
  left.sim.setKnobs({ slowWrites: 1, slowWriteMs: LANDS_AFTER_MS, faultCommand: 0x0f });
  let landed = false;
  const edit = left.controller.applyMouseConfig({ sleep_light: 45 }, () => (landed = true));

  // The user goes home and opens the mouse again while the write is on its way.
  const now = new DeviceController({ storage: localStorage, t });
  const opening = now.connectMouse([...vendorConfigFilter], '');
  expect(await edit).toBe(false);
  expect(await opening).toBe(true);
  expect(now.profile.createProfile('Fresh', 1)).toBe(true);

  await expect.poll(() => landed, { timeout: LANDS_AFTER_MS + 2000 }).toBe(true);
  expect(left.sim.mouse().state.settings.sleepMinutes).toBe(45);
  expect(stored()).toEqual([
    { name: 'onboardConfig', sleep: 10 },
    { name: 'Work', sleep: 45 },
    { name: 'Fresh', sleep: 10 },
  ]);

  // The page open now stores its next change over the list as it stands, late landing included.
  expect(now.profile.renameProfile(2, 'Fresh 2')).toBe(true);
  expect(stored()).toEqual([
    { name: 'onboardConfig', sleep: 10 },
    { name: 'Work', sleep: 45 },
    { name: 'Fresh 2', sleep: 10 },
  ]);
}, 15_000);
