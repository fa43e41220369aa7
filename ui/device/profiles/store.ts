/**
 * The profile list, one for all devices, kept in local storage under "mouse_profiles", and
 * `profileIndex`, the profile that edits are stored into: the stored active row when the list
 * is loaded, then the one last switched to. Plain TypeScript; the device provider wraps it for React.
 */
import type { ConfigBlock, MouseKey } from '../commands/types';
import { BUILT_IN_PROFILE_NAME, onboardConfigAliases, profileNameProblem } from './names';
import { PROFILES_STORAGE_KEY, defaultProfiles, maxProfiles, type Profile } from './profile';

export type ProfileListUpdate = Profile[] | ((old: Profile[]) => Profile[]);

export interface ProfileStore {
  /** The current list; empty until loaded, a new array after every change. */
  readonly profiles: Profile[];
  /** The profile that edits are stored into; follows its profile when an earlier one is deleted. */
  readonly profileIndex: number;
  /** Counts the changes, so a view can tell it missed none. */
  readonly revision: number;
  setProfileIndex(index: number): void;
  setProfiles(update: ProfileListUpdate): void;
  initProfiles(deviceId?: string): Profile[];
  /**
   * Appends a copy of the profile at `sourceIndex`; false when there is none, the list is
   * full or the name fails the name checks.
   */
  createProfile(name: string, sourceIndex: number): boolean;
  /** Renames a profile other than row 0; false when the name fails the name checks. */
  renameProfile(index: number, name: string): boolean;
  /**
   * Row 0 stored under a translated built-in name gets the key "onboardConfig" back, so it is
   * shown in the current language. Other rows keep whatever name the user gave them.
   */
  applyBuiltInAlias(): void;
  delProfile(index: number): void;
  activeProfile(index: number): void;
  updateMouseKeys(index: number, keys: MouseKey[]): void;
  updateMouseConfig(index: number, config: Partial<ConfigBlock>): void;
  /** Replaces a profile and makes it the only active one. */
  changeProfile(index: number, profile: Profile): void;
  /** The active profile; activates profile 0 when none is. */
  currentProfile(): Profile | undefined;
  saveProfiles(list?: Profile[]): void;
  subscribe(listener: () => void): () => void;
}

const clone = <T>(value: T): T => structuredClone(value);

function isUsableProfile(value: unknown): value is Profile {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const profile = value as Record<string, unknown>;
  return (
    Array.isArray(profile.mouseKeys) &&
    typeof profile.defaultConfig === 'object' &&
    profile.defaultConfig !== null &&
    !Array.isArray(profile.defaultConfig)
  );
}

/**
 * Reads the stored list. A value that is missing, unreadable, not a list or empty gives
 * null (the built-in list is used); entries the screens could not show are dropped. Row 0
 * is always the built-in profile (the list bars renaming and deleting it): when the stored
 * row 0 is unusable, a fresh built-in profile takes its place, so no user profile moves up.
 */
export function parseStoredProfiles(text: string | null): Profile[] | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    console.warn('[initProfiles] the stored profile list is not readable; using the built-in one', error);
    return null;
  }
  if (!Array.isArray(value)) return null;
  const firstIsUsable = isUsableProfile(value[0]);
  const usable = value.filter(isUsableProfile);
  if (usable.length < value.length) console.warn(`[initProfiles] dropped ${value.length - usable.length} unreadable stored profiles`);
  if (usable.length === 0) return null;
  if (firstIsUsable) return usable;
  const someActive = usable.some((profile) => profile.active === true);
  return [{ ...clone(defaultProfiles[0] as Profile), active: !someActive }, ...usable];
}

export function createProfileStore(storage: Storage | undefined = globalThis.localStorage): ProfileStore {
  let list: Profile[] = [];
  let loaded = false;
  let profileIndex = 0;
  let revision = 0;
  // The list as this store last read or stored it. Each visit of the device page has a store of
  // its own, and a write of a page already left can land late and store its list: a change then
  // starts from the stored list, so neither store drops what the other stored.
  let storedText: string | null = null;
  const listeners = new Set<() => void>();

  function notify() {
    revision++;
    for (const listener of [...listeners]) listener();
  }

  function write(next: Profile[]) {
    if (next.length === 0) return;
    try {
      const text = JSON.stringify(next);
      storage?.setItem(PROFILES_STORAGE_KEY, text);
      storedText = text;
    } catch (error) {
      console.error('[profiles] could not store the profile list', error);
    }
  }

  function readStored(): string | null {
    try {
      return storage?.getItem(PROFILES_STORAGE_KEY) ?? null;
    } catch (error) {
      console.error('[profiles] could not read the profile list', error);
      return null;
    }
  }

  /** Takes up the stored list when another store has stored one since this store last did. */
  function catchUp() {
    if (!loaded) return;
    const text = readStored();
    if (text === storedText) return;
    storedText = text;
    const fromStorage = parseStoredProfiles(text);
    if (!fromStorage) return;
    list = fromStorage;
    if (profileIndex >= list.length) profileIndex = activeIndex(list);
  }

  function commit(next: Profile[]) {
    list = next;
    if (profileIndex >= list.length && list.length > 0) profileIndex = activeIndex(list);
    write(next);
    notify();
  }

  const inList = (index: number) => Number.isInteger(index) && index >= 0 && index < list.length;

  function edit(index: number, change: (profile: Profile) => Profile) {
    catchUp();
    if (!inList(index)) return;
    commit(list.map((profile, i) => (i === index ? change(profile) : profile)));
  }

  function initProfiles(): Profile[] {
    loaded = true;
    const stored = readStored();
    storedText = stored;
    const fromStorage = parseStoredProfiles(stored) ?? clone(defaultProfiles as Profile[]);
    // Edits go into the profile the list marks active (the one the mouse was last switched
    // to), also after a reload, never into row 0 behind the user's back.
    profileIndex = activeIndex(fromStorage);
    commit(fromStorage);
    return fromStorage;
  }

  return {
    get profiles() {
      return list;
    },
    get profileIndex() {
      return profileIndex;
    },
    get revision() {
      return revision;
    },
    setProfileIndex(index) {
      // Before the list is loaded only profile 0 can be named.
      if (inList(index) || index === 0) {
        profileIndex = index;
        notify();
      }
    },
    setProfiles(update) {
      // A change made from the current list must not start from the empty list and
      // overwrite the stored one.
      if (typeof update === 'function') {
        if (loaded) catchUp();
        else initProfiles();
      }
      commit(clone(typeof update === 'function' ? update(list) : update));
    },
    initProfiles,
    createProfile(name, sourceIndex) {
      catchUp();
      if (!inList(sourceIndex) || list.length >= maxProfiles) return false;
      if (profileNameProblem(name, list) !== null) return false;
      commit([...list, { ...clone(list[sourceIndex]), name, active: false }]);
      return true;
    },
    renameProfile(index, name) {
      catchUp();
      if (!inList(index) || index === 0 || profileNameProblem(name, list, index) !== null) return false;
      edit(index, (profile) => ({ ...profile, name }));
      return true;
    },
    applyBuiltInAlias() {
      const first = list[0];
      if (first && first.name !== BUILT_IN_PROFILE_NAME && onboardConfigAliases.includes(first.name)) {
        edit(0, (profile) => ({ ...profile, name: BUILT_IN_PROFILE_NAME }));
      }
    },
    delProfile(index) {
      catchUp();
      // The list keeps at least one profile, so one is always active.
      if (!inList(index) || list.length < 2) return;
      let next = list;
      if (list[index].active) {
        const heir = index === 0 ? 1 : index - 1;
        next = list.map((profile, i) => (i === heir ? { ...profile, active: true } : profile));
      }
      next = next.filter((_, i) => i !== index);
      if (index < profileIndex) profileIndex -= 1;
      else if (index === profileIndex) profileIndex = activeIndex(next);
      commit(next);
    },
    activeProfile(index) {
      catchUp();
      if (!inList(index)) return;
      commit(list.map((profile, i) => ({ ...profile, active: i === index })));
    },
    updateMouseKeys(index, keys) {
      edit(index, (profile) => ({ ...profile, mouseKeys: clone(keys) }));
    },
    updateMouseConfig(index, config) {
      edit(index, (profile) => ({ ...profile, defaultConfig: clone(config) }));
    },
    changeProfile(index, profile) {
      catchUp();
      if (!inList(index)) return;
      commit(list.map((old, i) => (i === index ? { ...clone(profile), active: true } : { ...old, active: false })));
    },
    currentProfile() {
      const active = list.find((profile) => profile.active);
      if (active || list.length === 0) return active;
      commit(list.map((profile, i) => ({ ...profile, active: i === 0 })));
      return list[0];
    },
    saveProfiles(next = list) {
      write(next);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

function activeIndex(list: Profile[]): number {
  return Math.max(0, list.findIndex((profile) => profile.active));
}
