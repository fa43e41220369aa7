'use client';
/**
 * React face of the device context: one `DeviceController` per provider (so per route),
 * its state, the profile store as `profile` and the macro store as `macro`.
 *
 * The provider hands down a source that never changes. A screen names the fields it reads
 * (`useDeviceFields`) and renders again only when one of them changes: while a mouse opens, the
 * state changes about ten times, and redrawing every tab for each of them held the key tab back.
 */
import { createContext, useContext, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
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

/** The whole context value, made anew only when the state or one of the stores changed. */
class DeviceContextSource {
  private value: DeviceContextValue | undefined;
  private madeFrom: { state?: DeviceState; profileRevision: number; macroRevision: number } = { profileRevision: -1, macroRevision: -1 };
  private profileView: ProfilesView | undefined;
  private macroView: MacrosView | undefined;

  constructor(readonly controller: DeviceController) {}

  subscribe = (listener: () => void): (() => void) => {
    const { controller } = this;
    const stops = [controller.subscribe(listener), controller.profile.subscribe(listener), controller.macro.subscribe(listener)];
    return () => stops.forEach((stop) => stop());
  };

  getValue = (): DeviceContextValue => {
    const { controller, madeFrom } = this;
    const state = controller.getState();
    const profileRevision = controller.profile.revision;
    const macroRevision = controller.macro.revision;
    if (this.value && madeFrom.state === state && madeFrom.profileRevision === profileRevision && madeFrom.macroRevision === macroRevision) {
      return this.value;
    }
    // A spread reads the stores' getters, so each change gives the screens a new view.
    if (!this.profileView || madeFrom.profileRevision !== profileRevision) this.profileView = { ...controller.profile };
    if (!this.macroView || madeFrom.macroRevision !== macroRevision) this.macroView = { ...controller.macro };
    this.madeFrom = { state, profileRevision, macroRevision };
    this.value = {
      ...state,
      profileIndex: this.profileView.profileIndex,
      profile: this.profileView,
      macro: this.macroView,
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
    };
    return this.value;
  };
}

const DeviceContext = createContext<DeviceContextSource | null>(null);

export function DeviceProvider({ children, t, controller: given }: { children: ReactNode; t?: Translate; controller?: DeviceController }) {
  const [source] = useState(() => new DeviceContextSource(given ?? new DeviceController({ t })));
  useEffect(() => {
    if (t) source.controller.setTranslate(t);
  }, [source, t]);
  useEffect(() => {
    source.controller.setPageShown(true);
    return () => source.controller.setPageShown(false);
  }, [source]);
  return <DeviceContext.Provider value={source}>{children}</DeviceContext.Provider>;
}

function useDeviceContextSource(): DeviceContextSource {
  const source = useContext(DeviceContext);
  if (!source) throw new Error('the device context needs a DeviceProvider above it');
  return source;
}

/**
 * The whole device context of the nearest provider; renders again on every change. Screens read
 * `useDeviceFields` instead. Read through useSyncExternalStore, which checks again when it
 * subscribes, so a change a child makes in its own mount effect is not missed.
 */
export function useDeviceContext(): DeviceContextValue {
  const source = useDeviceContextSource();
  return useSyncExternalStore(source.subscribe, source.getValue, source.getValue);
}

/** The named fields of the device context; renders again only when one of them changes. */
export function useDeviceFields<K extends keyof DeviceContextValue>(...keys: K[]): Pick<DeviceContextValue, K> {
  const source = useDeviceContextSource();
  const last = useRef<Pick<DeviceContextValue, K> | undefined>(undefined);
  const pick = (): Pick<DeviceContextValue, K> => {
    const value = source.getValue();
    const previous = last.current;
    if (previous && keys.every((key) => key in previous && Object.is(previous[key], value[key]))) return previous;
    const picked = {} as Pick<DeviceContextValue, K>;
    for (const key of keys) picked[key] = value[key];
    last.current = picked;
    return picked;
  };
  return useSyncExternalStore(source.subscribe, pick, pick);
}

/** The profile store of the nearest provider. */
export const useProfiles = (): ProfilesView => useDeviceFields('profile').profile;
/** The macro store of the nearest provider. */
export const useMacros = (): MacrosView => useDeviceFields('macro').macro;
