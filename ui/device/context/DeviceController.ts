/**
 * The device context without React: the state of the opened mouse, the profile and macro
 * stores, and the operations that open the mouse and reset or reload its settings. The
 * device provider wraps one controller per route.
 */
import type { MouseDevice, WriteResult } from '../commands/MouseDevice';
import type { ConfigBlock, MouseKey } from '../commands/types';
import type { HidDeviceFilter } from '../hid/webhid';
import { refreshMacroTypes, unbindDeletedMacro } from '../macros/bindings';
import { MacroImageError, buildMacroImage } from '../macros/image';
import type { Macro } from '../macros/macro';
import { createMacroStore, type MacroStore } from '../macros/store';
import type { Profile } from '../profiles/profile';
import { createProfileStore, type ProfileStore } from '../profiles/store';
import type { ModelDefaults, Translate } from '../tables/types';
import { mergeDeviceKeys } from './keyMerge';
import { openMouse } from './openMouse';
import { isOpenFailure } from './openFailure';
import { initialDeviceState, type DeviceState } from './state';
import { MACRO_TYPE4_VERSION, compareVersions } from './versions';

export type Update<T> = T | ((old: T) => T);

/** What became of a profile switch: the mouse took it, it did not (all went back), or no mouse was open. */
export type ProfileSwitchOutcome = 'written' | 'failed' | 'offline';

export interface DeviceControllerOptions {
  /** Local storage of the profile and macro lists. */
  storage?: Storage;
  /** Translation of key names while opening. */
  t?: Translate;
}

/** Every field of a settings block, in the order a block read from the mouse carries them. */
const CONFIG_FIELDS: readonly (keyof ConfigBlock)[] = [
  'light_mode',
  'report_rate',
  'dpi_index',
  'dpi_flag',
  'dpi_count',
  'dpi1_value',
  'dpi2_value',
  'dpi3_value',
  'dpi4_value',
  'dpi5_value',
  'dpi6_value',
  'scroll_flag',
  'lod_value',
  'sensor_flag',
  'key_respond',
  'sleep_light',
  'highspeed_mode',
  'wakeup_flag',
  'move_light_flag',
];

const copyKeys = (keys: readonly MouseKey[]): MouseKey[] => keys.map((key) => ({ ...key }));

/** The state a model's default data gives: its button layout and keys, its DPI range and levels. */
const modelDefaultsState = (defaults: ModelDefaults): Partial<DeviceState> => ({
  mouseLayout: defaults.keysLayout,
  mouseKeys: copyKeys(defaults.keys),
  mouseDPIInfo: defaults.dpiConfig,
  mouseDPIGroups: defaults.dpi,
});

const MAX_DPI_LEVELS = 6;
const MAX_REPORT_RATE_INDEX = 3;

const sameJson = (a: unknown, b: unknown): boolean => JSON.stringify(a) === JSON.stringify(b);

/**
 * The two ways a write's outcome changes what the user sees of an edit that is already shown
 * and stored (see `settleWrite`).
 */
interface ShownEdit {
  /** The mouse did not take it: show and store what it holds; false when something newer is shown. */
  undo(): boolean;
  /** A send that settled after the bound landed after all: the edit stands again, if nothing newer came. */
  redo(): void;
}

export class DeviceController {
  readonly profile: ProfileStore;
  readonly macro: MacroStore;
  private state: DeviceState = initialDeviceState();
  private t: Translate;
  private readonly listeners = new Set<() => void>();

  constructor(options: DeviceControllerOptions = {}) {
    const storage = options.storage ?? globalThis.localStorage;
    this.profile = createProfileStore(storage);
    this.macro = createMacroStore(storage);
    this.t = options.t ?? ((key) => key);
  }

  // ---- state ------------------------------------------------------------------------

  /** The current state; a new object after every change. */
  getState = (): DeviceState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  setTranslate(t: Translate): void {
    this.t = t;
  }

  private update(change: Partial<DeviceState>): void {
    if (change.mouseDeviceInfo !== undefined) this.state.mouseDeviceInfoRef.current = change.mouseDeviceInfo;
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private set<K extends keyof DeviceState>(key: K, value: Update<DeviceState[K]>): void {
    const next = typeof value === 'function' ? (value as (old: DeviceState[K]) => DeviceState[K])(this.state[key]) : value;
    this.update({ [key]: next } as Partial<DeviceState>);
  }

  setMouseConfigInfo = (value: Update<Partial<ConfigBlock> | undefined>) => this.set('mouseConfigInfo', value);
  setMouseKeys = (value: Update<MouseKey[]>) => this.set('mouseKeys', value);
  setDpiSyncData = (value: Update<boolean>) => this.set('dpiSyncData', value);
  setCurrentTab = (value: Update<string>) => this.set('currentTab', value);
  setSelKeyIndex = (value: Update<number>) => this.set('selKeyIndex', value);
  setMouseDeviceInfo = (value: Update<string>) => this.set('mouseDeviceInfo', value);

  /** The profile that edits are stored into; changed by the profile list's switch. */
  get profileIndex(): number {
    return this.profile.profileIndex;
  }

  setProfileIndex = (value: Update<number>) => {
    this.profile.setProfileIndex(typeof value === 'function' ? value(this.profile.profileIndex) : value);
  };

  compareVersions = compareVersions;

  // ---- opening ------------------------------------------------------------------------

  /** Opens the mouse and reads its whole state; writes nothing to it. */
  connectMouse = async (filters: HidDeviceFilter[] = [], productName = ''): Promise<boolean> => {
    const profilesAtStart = this.profile.profiles;
    const device = await openMouse(filters, productName);
    if (isOpenFailure(device)) {
      console.log('connectedMouse undefined, not find device!');
      // Whatever was open before is not what the user sees now: no device counts as connected,
      // and the page says why.
      this.update({ deviceStatus: false, connectedMouse: undefined, openFailure: device });
      return false;
    }
    this.update({ connectedMouse: device, keysRead: false, openFailure: undefined });
    try {
      const defaults = await this.requireModelDefaults(device);
      const connectMode = await device.getConnectMode();
      const name = device.productName;
      this.update({ deviceId: name });
      this.profile.initProfiles(name);
      const macros = this.macro.initMacro(name);
      // The mouse counts as open together with its model, name and stores, so the page's first
      // draw shows all of them: drawn open first and named after, it took two full renders
      // before its first frame.
      this.update({ deviceStatus: true, ...modelDefaultsState(defaults), deviceName: name, connectMode });

      const versionInfo = await device.getVersionInfo();
      console.log('version_info', versionInfo);
      this.update({ deviceVersion: versionInfo.version, dongleVersion: versionInfo.version });

      const mouseInfo = await device.getMouseInfo();
      console.log('mouseInfo', mouseInfo);
      this.update({ mouseDeviceInfo: mouseInfo });

      // Asked before the permanent "battery" listener exists, or it would never complete.
      const battery = await device.getBatteryInfo();
      if (battery && battery.battery_value > 0) this.update({ battery: battery.battery_value, chargeFlag: battery.charge_flag });
      this.update({ hasMacroType4: compareVersions(versionInfo.version, MACRO_TYPE4_VERSION) >= 0 });

      const freshDefaults = await device.loadDefaultConfig();
      const deviceKeys = await device.getMouseKeys();
      let keys: MouseKey[] | undefined;
      if (deviceKeys && freshDefaults) keys = mergeDeviceKeys(freshDefaults.keys, deviceKeys, macros, this.t);
      this.update(keys ? { mouseKeys: keys, keysRead: true } : { keysRead: true });

      const block = await device.getMouseConfigInfo();
      if (block) {
        this.update({ dpiSyncData: true, mouseDpi: block.dpi_index, mouseReportRate: block.report_rate, mouseConfigInfo: block });
      }

      // On a page's first opening the list was empty when this call began: nothing changes.
      const index = this.profile.profileIndex;
      if (index >= 0 && index < profilesAtStart.length) {
        if (keys) this.profile.updateMouseKeys(index, keys);
        if (block) this.profile.updateMouseConfig(index, block);
      }
      this.update({ dpiSyncData: true });

      device.on('statu', (record) => this.followMouseStatus(record.dpi, record.reportRate));
      device.on('battery', (record) => this.update({ battery: record.battery, chargeFlag: record.charge_flag }));
      device.on('mouse_status', (record) => {
        console.log('mouse_status', record);
        this.update({ mouseStatus: record.mouse_status });
      });
      device.on('match', () => {});
      return true;
    } finally {
      // An opening cut short still shows the mouse open, and lets the key tab show what it has.
      if (this.state.connectedMouse === device && !(this.state.deviceStatus && this.state.keysRead)) {
        this.update({ deviceStatus: true, keysRead: true });
      }
    }
  };

  /**
   * The mouse changed its DPI level or polling rate by itself (its DPI button): the block shown
   * and the profile at `profileIndex` take them, so the next settings write does not put the
   * old level back.
   */
  private followMouseStatus(dpi: number, reportRate: number): void {
    const change: Partial<DeviceState> = { mouseDpi: dpi, mouseReportRate: reportRate };
    const block = this.state.mouseConfigInfo;
    const dpiKnown = Number.isInteger(dpi) && dpi >= 0 && dpi < Math.max(1, block?.dpi_count ?? MAX_DPI_LEVELS);
    const rateKnown = Number.isInteger(reportRate) && reportRate >= 0 && reportRate <= MAX_REPORT_RATE_INDEX;
    let next: Partial<ConfigBlock> | undefined;
    if (block && (dpiKnown || rateKnown)) {
      next = { ...block };
      if (dpiKnown) next.dpi_index = dpi;
      if (rateKnown) next.report_rate = reportRate;
      change.mouseConfigInfo = next;
    }
    this.update(change);
    if (next) this.profile.updateMouseConfig(this.profile.profileIndex, next);
  }

  /** Marks the device closed; nothing is sent and the device stays open underneath. */
  disconnectMouse = (): void => {
    this.update({ deviceStatus: false, connectedMouse: undefined });
  };

  private async requireModelDefaults(device: MouseDevice): Promise<ModelDefaults> {
    const defaults = await device.loadDefaultConfig();
    if (!defaults) throw new Error(`The model data of "${device.productName}" could not be loaded.`);
    return defaults;
  }

  // ---- edits from the tabs ------------------------------------------------------------

  /**
   * An edit of the key list: shown at once, stored into the profile at `profileIndex`, then
   * queued to the mouse. Resolves true when the write reached the mouse; false when it did
   * not (or no mouse is open), so the tab can tell the truth in its toast. A write that did
   * not reach the mouse gives the keys shown and stored back what the mouse holds.
   */
  applyMouseKeys = async (keys: MouseKey[], onLanded?: () => void): Promise<boolean> => {
    const edit = this.showKeys(keys);
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return false;
    return this.settleWrite(device.writeKeys(keys), edit, 'applyMouseKeys', onLanded);
  };

  /** Shows and stores a key list into the profile at `profileIndex`; the edit can be undone and redone. */
  private showKeys(keys: MouseKey[]): ShownEdit {
    const index = this.profile.profileIndex;
    const before = { shown: this.state.mouseKeys, stored: this.profile.profiles[index]?.mouseKeys };
    this.update({ mouseKeys: keys });
    this.profile.updateMouseKeys(index, keys);
    const storedNow = () => this.profile.profiles[index]?.mouseKeys;
    return {
      undo: () => {
        const shown = this.state.mouseKeys === keys;
        if (shown) this.update({ mouseKeys: before.shown });
        const stored = before.stored !== undefined && sameJson(storedNow(), keys);
        if (stored) this.profile.updateMouseKeys(index, before.stored!);
        return shown || stored;
      },
      redo: () => {
        if (this.state.mouseKeys === before.shown) this.update({ mouseKeys: keys });
        if (before.stored !== undefined && sameJson(storedNow(), before.stored)) this.profile.updateMouseKeys(index, keys);
      },
    };
  }

  /**
   * The one path from a write's outcome to what the user sees: a write the mouse took leaves
   * the edit; one it did not take gives the screen and the profile back what it holds; a send
   * that settled only after the transport's bound and landed after all is the final word, so
   * the edit is shown and stored again, and `onLanded` is told. Resolves whether the write
   * reached the mouse in time.
   */
  private async settleWrite(write: Promise<WriteResult>, edit: ShownEdit, what: string, onLanded?: () => void): Promise<boolean> {
    const result = await write.catch((error: unknown): WriteResult => {
      console.error(`[${what}]`, error);
      return { sent: false };
    });
    if (result.sent) return true;
    const undone = edit.undo();
    if (result.late && undone) {
      void result.late.then((landed) => {
        if (!landed) return;
        edit.redo();
        onLanded?.();
      });
    }
    return false;
  }

  /**
   * An edit of the settings block: the change is laid over the block shown (which always
   * carries the DPI level and polling rate the mouse last reported), then goes the same way
   * as a key edit. Resolves with the write's outcome; a failed write is undone as for keys.
   */
  applyMouseConfig = async (change: Partial<ConfigBlock>, onLanded?: () => void): Promise<boolean> => {
    const index = this.profile.profileIndex;
    const before = {
      shown: this.state.mouseConfigInfo,
      mouseDpi: this.state.mouseDpi,
      mouseReportRate: this.state.mouseReportRate,
      stored: this.profile.profiles[index]?.defaultConfig,
    };
    // Without a block read from the mouse, the level and rate it reported still go out.
    const reported = { dpi_index: this.state.mouseDpi, report_rate: this.state.mouseReportRate };
    const block: Partial<ConfigBlock> = { ...(this.state.deviceStatus ? reported : {}), ...this.state.mouseConfigInfo, ...change };
    const shown: Partial<DeviceState> = { mouseConfigInfo: block };
    // Once written, the mouse holds the level and rate of the block.
    if (block.dpi_index !== undefined) shown.mouseDpi = block.dpi_index;
    if (block.report_rate !== undefined) shown.mouseReportRate = block.report_rate;
    this.update(shown);
    this.profile.updateMouseConfig(index, block);
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return false;
    const storedNow = () => this.profile.profiles[index]?.defaultConfig;
    // The DPI tab keeps its own copy of the levels: each change of the block shown tells it to take them again.
    const edit: ShownEdit = {
      undo: () => {
        const onScreen = this.state.mouseConfigInfo === block;
        if (onScreen) {
          this.update({ mouseConfigInfo: before.shown, mouseDpi: before.mouseDpi, mouseReportRate: before.mouseReportRate, dpiSyncData: true });
        }
        const stored = before.stored !== undefined && sameJson(storedNow(), block);
        if (stored) this.profile.updateMouseConfig(index, before.stored!);
        return onScreen || stored;
      },
      redo: () => {
        if (this.state.mouseConfigInfo === before.shown) this.update({ ...shown, dpiSyncData: true });
        if (before.stored !== undefined && sameJson(storedNow(), before.stored)) this.profile.updateMouseConfig(index, block);
      },
    };
    return this.settleWrite(device.writeConfig(block), edit, 'applyMouseConfig', onLanded);
  };

  // ---- profiles and resets ------------------------------------------------------------

  /**
   * Shows a profile and, when a mouse is open, sends its keys and then its settings. The
   * context has changed when this returns; the promise settles once the mouse took both
   * (true) or refused one (false), so a caller may wait for the mouse.
   */
  loadCustomProfile = (profile: Profile): Promise<boolean> =>
    this.showAndSendProfile(profile).then((sent) => sent.keys && sent.config);

  /**
   * The settings go out only after the mouse took the keys: a refused key write then leaves
   * the mouse wholly on the profile it had, which is what a failed switch goes back to.
   */
  private showAndSendProfile(profile: Profile): Promise<{ keys: boolean; config: boolean; device?: MouseDevice }> {
    const keys = copyKeys(profile.mouseKeys);
    const block = { ...profile.defaultConfig };
    this.update({ mouseConfigInfo: block, mouseKeys: keys, dpiSyncData: true });
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return Promise.resolve({ keys: false, config: false });
    const sent = (what: () => Promise<unknown>) =>
      what().then(
        (result) => result !== false,
        (error: unknown) => {
          console.error('[loadCustomProfile]', error);
          return false;
        },
      );
    return sent(() => device.setMouseKeys(keys)).then(async (keysTaken) => {
      if (!keysTaken) return { keys: false, config: false, device };
      return { keys: true, config: await sent(() => device.setMouseConfigData(block)), device };
    });
  }

  /**
   * The profile list's switch: edits go into profile `index` from now on, the list marks it
   * active and the mouse gets its keys and settings. When the mouse did not take them, the
   * index, the active mark and what the screens show go back to the profile the mouse still
   * holds (keys it took before its settings were refused are put back too).
   */
  switchProfile = async (index: number): Promise<ProfileSwitchOutcome> => {
    const target = this.profile.profiles[index];
    if (!target) return 'failed';
    const before = {
      index: this.profile.profileIndex,
      active: this.profile.profiles.findIndex((p) => p.active),
      keys: this.state.mouseKeys,
      block: this.state.mouseConfigInfo,
      count: this.profile.profiles.length,
    };
    this.setProfileIndex(index);
    this.profile.activeProfile(index);
    const shown = this.showAndSendProfile(target);
    const shownState = { keys: this.state.mouseKeys, block: this.state.mouseConfigInfo };
    const sent = await shown;
    if (!sent.device) return 'offline';
    if (sent.keys && sent.config) return 'written';
    if (sent.keys && before.keys.length > 0) {
      const restored = await sent.device.setMouseKeys(before.keys).catch(() => false);
      if (!restored) console.error('[switchProfile] the keys of the previous profile could not be put back');
    }
    // Only undone while nothing newer replaced the switch.
    if (this.profile.profiles.length === before.count && this.profile.profileIndex === index) {
      this.setProfileIndex(before.index);
      if (before.active >= 0) this.profile.activeProfile(before.active);
    }
    if (this.state.mouseKeys === shownState.keys && this.state.mouseConfigInfo === shownState.block) {
      this.update({ mouseKeys: before.keys, mouseConfigInfo: before.block, dpiSyncData: true });
    }
    return 'failed';
  };

  /**
   * Gives one key back its model default and writes the key list, as any key edit goes:
   * resolves whether the mouse took it, and a write it did not take leaves the screen and
   * the profile with what it holds.
   */
  resetSingleKey = async (device: MouseDevice | undefined, keyIndex: number): Promise<boolean> => {
    const source = device ?? this.state.connectedMouse;
    if (!source) return false;
    const defaults = await this.requireModelDefaults(source);
    const defaultKey = defaults.keys[keyIndex];
    const current = this.state.mouseKeys;
    const position = current.findIndex((key) => key.index === keyIndex);
    if (!defaultKey || position < 0) {
      console.warn('[resetSingleKey] no key at index', keyIndex);
      return false;
    }
    const { keyName, type, code1, code2, code3 } = defaultKey;
    const keys = current.map((key, i) => (i === position ? { ...key, keyName, type, code1, code2, code3 } : key));
    return this.applyMouseKeys(keys);
  };

  /**
   * Shows the model's default keys and sends the mouse's key reset; resolves whether it
   * reached the mouse. A reset it did not take leaves the screen and profile with what it holds.
   */
  resetAllMouseKeys = async (device: MouseDevice | undefined): Promise<boolean> => {
    const source = device ?? this.state.connectedMouse;
    if (!source) return false;
    const defaults = await this.requireModelDefaults(source);
    const edit = this.showKeys(copyKeys(defaults.keys));
    return device ? this.settleWrite(device.writeKeyReset(), edit, 'resetAllMouseKeys') : false;
  };

  /**
   * Writes the model's default settings, then resets the keys; resolves whether both reached
   * the mouse. What the screen and the current profile take is only what the mouse took: a
   * settings write that failed changes nothing (and the keys are not reset), and keys the
   * mouse did not reset stay as they were.
   */
  restoreFactorySettings = async (device: MouseDevice | undefined): Promise<boolean> => {
    if (!device) return false;
    const defaults = await this.requireModelDefaults(device);
    const block: Partial<ConfigBlock> = {};
    for (const field of CONFIG_FIELDS) if (defaults.config[field] !== undefined) block[field] = defaults.config[field];
    block.dpi_flag = defaults.config.dpi_count;
    const index = this.profile.profileIndex;
    const configSent = await device.setMouseConfigData(block).catch((error: unknown) => {
      console.error('[restoreFactorySettings]', error);
      return false;
    });
    if (!configSent) return false;
    this.update({
      mouseLayout: defaults.keysLayout,
      mouseDPIInfo: defaults.dpiConfig,
      mouseDPIGroups: defaults.dpi,
      dpiSyncData: true,
      mouseConfigInfo: block,
    });
    if (block.dpi_index !== undefined) this.update({ mouseDpi: block.dpi_index });
    if (block.report_rate !== undefined) this.update({ mouseReportRate: block.report_rate });
    this.profile.updateMouseConfig(index, block);
    const keysSent = await device.resetAllMouseKeys().catch((error: unknown) => {
      console.error('[restoreFactorySettings]', error);
      return false;
    });
    if (!keysSent) return false;
    const keys = copyKeys(defaults.keys);
    this.update({ mouseKeys: keys });
    this.profile.updateMouseKeys(index, keys);
    return true;
  };

  /**
   * Reads the firmware version from the mouse again (after an update) and shows it. Resolves
   * with the version read, or undefined when no mouse is open or it did not answer; the
   * version shown is then left as it was.
   */
  readDeviceVersion = async (): Promise<string | undefined> => {
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return undefined;
    const { version } = await device.getVersionInfo();
    if (!version || this.state.connectedMouse !== device) return undefined;
    this.update({ deviceVersion: version, dongleVersion: version, hasMacroType4: compareVersions(version, MACRO_TYPE4_VERSION) >= 0 });
    return version;
  };

  // ---- macros -------------------------------------------------------------------------

  /**
   * The profile at `profileIndex` takes the key list shown (it may differ from its stored
   * keys, e.g. after the first opening read the mouse); every other profile gets its own
   * keys adjusted, so no profile keeps a binding to a moved or deleted macro.
   */
  private storeKeysInProfiles(keys: MouseKey[], adjust: (own: MouseKey[]) => MouseKey[]): void {
    const current = this.profile.profileIndex;
    const list = this.profile.profiles;
    const next = list.map((p, i) => (i === current ? { ...p, mouseKeys: keys } : { ...p, mouseKeys: adjust(p.mouseKeys) }));
    if (next.some((p, i) => p.mouseKeys !== list[i].mouseKeys)) this.profile.setProfiles(next);
  }

  /**
   * Makes `macros` the list, writes its image to the open mouse and, after the commit,
   * gives every key bound to a macro that macro's current type: in the context, in every
   * profile and on the mouse. Rejects when the image cannot be built (nothing is sent) or
   * the mouse did not answer it, and with a `MacroKeysNotTakenError` when it took the image
   * but not the keys.
   */
  saveMacros = async (macros: Macro[] = this.macro.macroList): Promise<void> => {
    // Nothing is stored or shown that the image builder refuses (too many macros, a delay or
    // an image beyond the mouse's fields, a name out of bounds).
    buildMacroImage(macros, 0);
    if (macros !== this.macro.macroList && !this.macro.setMacroList(macros)) {
      throw new MacroImageError('invalidList', 'The macro list was refused: names must have 1 to 20 characters.');
    }
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return;
    let failure: unknown;
    try {
      await device.setMacro(macros, 0);
    } catch (error) {
      if (error instanceof MacroImageError) throw error;
      failure = error;
    }
    const keys = refreshMacroTypes(this.state.mouseKeys, macros);
    this.update({ mouseKeys: keys });
    this.storeKeysInProfiles(keys, (own) => refreshMacroTypes(own, macros));
    const keysTaken = await device.setMouseKeys(keys);
    if (failure !== undefined) throw failure;
    if (!keysTaken) throw new MacroKeysNotTakenError();
  };

  /**
   * Deletes macro `index` and keeps every binding right: keys bound to it fall back to their
   * built-in assignment and keys bound to later macros follow them, in the context and in
   * every stored profile. An open mouse then gets the remaining image and the key list. When
   * the mouse did not take the image, it may still hold the macro: the list, the keys and
   * the profiles go back to what it had, nothing more is sent, and the promise rejects. When
   * it took the image but not the keys, it rejects with a `MacroKeysNotTakenError`.
   */
  deleteMacro = async (index: number): Promise<void> => {
    if (!Number.isInteger(index) || index < 0 || index >= this.macro.macroList.length) return;
    const before = { macros: this.macro.macroList, keys: this.state.mouseKeys, profiles: this.profile.profiles };
    const keys = unbindDeletedMacro(this.state.mouseKeys, index, this.t);
    this.update({ mouseKeys: keys });
    this.storeKeysInProfiles(keys, (own) => unbindDeletedMacro(own, index, this.t));
    const profilesAfter = this.profile.profiles;
    this.macro.deleteMacro(index);
    const macrosAfter = this.macro.macroList;
    const device = this.state.deviceStatus ? this.state.connectedMouse : undefined;
    if (!device) return;
    try {
      await device.setMacro(macrosAfter, 0);
    } catch (error) {
      // Only undone while nothing newer replaced the deletion.
      if (this.macro.macroList === macrosAfter) this.macro.setMacroList(before.macros);
      if (this.state.mouseKeys === keys) this.update({ mouseKeys: before.keys });
      if (this.profile.profiles === profilesAfter && profilesAfter !== before.profiles) this.profile.setProfiles(before.profiles);
      throw error;
    }
    if (!(await device.setMouseKeys(keys))) throw new MacroKeysNotTakenError();
  };
}

/** The mouse took a macro image but not the key list that goes with it. */
export class MacroKeysNotTakenError extends Error {
  constructor() {
    super('The mouse took the macros but not the keys bound to them.');
    this.name = 'MacroKeysNotTakenError';
  }
}
