'use client';
/**
 * React face of the device context: one `DeviceController` per provider (so per route),
 * its state, the profile store as `profile` and the macro store as `macro`.
 */
import { createContext, useCallback, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { DeviceController, type DeviceState } from '../device/context';
import type { MacroStore } from '../device/macros/store';
import type { ProfileStore } from '../device/profiles/store';
import type { Translate } from '../device/tables/types';

/** The profile store as screens see it: its members with the list and index of this render. */
export type ProfilesView = ProfileStore;
export type MacrosView = MacroStore;

type Operations = Pick<
  DeviceController,
  | 'connectMouse'
  | 'disconnectMouse'
  | 'loadCustomProfile'
  | 'switchProfile'
  | 'resetSingleKey'
  | 'resetAllMouseKeys'
  | 'restoreFactorySettings'
  | 'compareVersions'
  | 'saveMacros'
  | 'deleteMacro'
  | 'applyMouseKeys'
  | 'applyMouseConfig'
  | 'setMouseConfigInfo'
  | 'setMouseKeys'
  | 'setDpiSyncData'
  | 'setCurrentTab'
  | 'setSelKeyIndex'
  | 'setMouseDeviceInfo'
  | 'setProfileIndex'
>;

export type DeviceContextValue = DeviceState &
  Operations & {
    profileIndex: number;
    profile: ProfilesView;
    macro: MacrosView;
    /** The controller itself, for code outside React's render. */
    controller: DeviceController;
  };

export const DeviceContext = createContext<DeviceContextValue | null>(null);

/**
 * The store's change count. Read through useSyncExternalStore, which checks the count again
 * when it subscribes, so a change that a child makes in its own mount effect (which runs
 * before this provider's effects) is not missed.
 */
function useStoreRevision(store: { subscribe: (listener: () => void) => () => void; readonly revision: number }): number {
  const getRevision = useCallback(() => store.revision, [store]);
  return useSyncExternalStore(store.subscribe, getRevision, getRevision);
}

export function DeviceProvider({ children, t, controller: given }: { children: ReactNode; t?: Translate; controller?: DeviceController }) {
  const [controller] = useState(() => given ?? new DeviceController({ t }));
  useEffect(() => {
    if (t) controller.setTranslate(t);
  }, [controller, t]);

  const state = useSyncExternalStore(controller.subscribe, controller.getState, controller.getState);
  const profileVersion = useStoreRevision(controller.profile);
  const macroVersion = useStoreRevision(controller.macro);

  // A spread reads the stores' getters, so each change gives the screens a new view.
  const profile = useMemo<ProfilesView>(() => ({ ...controller.profile }), [controller, profileVersion]);
  const macro = useMemo<MacrosView>(() => ({ ...controller.macro }), [controller, macroVersion]);

  const value = useMemo<DeviceContextValue>(
    () => ({
      ...state,
      profileIndex: profile.profileIndex,
      profile,
      macro,
      controller,
      connectMouse: controller.connectMouse,
      disconnectMouse: controller.disconnectMouse,
      loadCustomProfile: controller.loadCustomProfile,
      switchProfile: controller.switchProfile,
      resetSingleKey: controller.resetSingleKey,
      resetAllMouseKeys: controller.resetAllMouseKeys,
      restoreFactorySettings: controller.restoreFactorySettings,
      compareVersions: controller.compareVersions,
      saveMacros: controller.saveMacros,
      deleteMacro: controller.deleteMacro,
      applyMouseKeys: controller.applyMouseKeys,
      applyMouseConfig: controller.applyMouseConfig,
      setMouseConfigInfo: controller.setMouseConfigInfo,
      setMouseKeys: controller.setMouseKeys,
      setDpiSyncData: controller.setDpiSyncData,
      setCurrentTab: controller.setCurrentTab,
      setSelKeyIndex: controller.setSelKeyIndex,
      setMouseDeviceInfo: controller.setMouseDeviceInfo,
      setProfileIndex: controller.setProfileIndex,
    }),
    [state, profile, macro, controller],
  );

  return <DeviceContext.Provider value={value}>{children}</DeviceContext.Provider>;
}

/** The device context of the nearest provider. */
export function useDeviceContext(): DeviceContextValue {
  const value = useContext(DeviceContext);
  if (!value) throw new Error('useDeviceContext needs a DeviceProvider above it');
  return value;
}

/** The profile store of the nearest provider. */
export const useProfiles = (): ProfilesView => useDeviceContext().profile;
/** The macro store of the nearest provider. */
export const useMacros = (): MacrosView => useDeviceContext().macro;
