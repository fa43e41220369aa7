/**
 * The device context without React: the state of the opened mouse, the profile and macro
 * stores, and the operations that open the mouse and reset or reload its settings. The
 * device provider wraps one controller per route.
 */
import type { MouseDevice } from '../commands/MouseDevice';
import type { ConfigBlock, MouseKey } from '../commands/types';
import type { HidDeviceFilter } from '../hid/webhid';
import { refreshMacroTypes, unbindDeletedMacro } from '../macros/bindings';
import { MacroImageError, buildMacroImage } from '../macros/image';
import type { Macro } from '../macros/macro';
import { createMacroStore, macroListProblem, type MacroStore } from '../macros/store';
import type { Profile } from '../profiles/profile';
import { createProfileStore, type ProfileStore } from '../profiles/store';
import type { ModelDefaults, Translate } from '../tables/types';
import { NOT_TAKEN, TAKEN, settleWrite, showChange, type ChangedPart, type ShownChange, type WriteStep } from './changes';
import { mergeDeviceKeys } from './keyMerge';
import { openMouse } from './openMouse';
import { isOpenFailure } from './openFailure';
import { initialDeviceState, type DeviceState } from './state';
import { MACRO_TYPE4_VERSION, compareVersions } from './versions';

export type Update<T> = T | ((old: T) => T);

/** What became of a profile switch: the mouse took it, it did not (all went back), or no mouse was open. */
export type ProfileSwitchOutcome = 'written' | 'failed' | 'offline';

/** A change of the key list: applied to the list shown and, for a user profile, to its own keys. */
export type KeyEdit = (keys: readonly MouseKey[]) => MouseKey[];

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
 * A frame is put back only while the screen shows its change or what it was given back to;
 * anything newer shown has been written after it and holds on the mouse.
 */
const showsOneOf = <T>(shown: T, change: T, before: T): boolean => shown === change || shown === before;

/** The block shown with the DPI level and polling rate it sets. */
interface ShownBlock {
  block: Partial<ConfigBlock> | undefined;
  dpi: number;
  rate: number;
}

/** Which profile edits go into, which one is marked active, and how long the list is. */
interface ProfileMarks {
  index: number;
  active: number;
  count: number;
}

/** Profile 0, the built-in one: it stands for what the mouse holds. */
const BUILT_IN_ROW = 0;

export class DeviceController {
  readonly profile: ProfileStore;
  readonly macro: MacroStore;
  private state: DeviceState = initialDeviceState();
  private t: Translate;
  private readonly listeners = new Set<() => void>();
  /**
   * The change of several frames under way (a profile switch, a factory restore, a macro
   * change). Its frames go out one after the other, each once the one before was taken: a write
   * queued in between would land among them, and the later frames would overwrite it on the
   * mouse while the screen shows it. So every other change waits until it has settled.
   */
  private wholeChange: Promise<void> | undefined;
  /** Whether the page of this controller is shown; a page left sends nothing more on a late word. */
  private pageShown = true;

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

  /** The page of this controller was shown or left (its provider mounted or unmounted). */
  setPageShown(shown: boolean): void {
    this.pageShown = shown;
  }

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

      // A mouse opened again while the page stays open: the built-in row, while edits go to it,
      // follows what the mouse holds; a user profile keeps what the user put in it. On a page's
      // first opening the list was empty when this call began: nothing changes.
      if (this.profile.profileIndex === BUILT_IN_ROW && profilesAtStart.length > 0) {
        if (keys) this.profile.updateMouseKeys(BUILT_IN_ROW, keys);
        if (block) this.profile.updateMouseConfig(BUILT_IN_ROW, block);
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
   * The mouse changed its DPI level or polling rate by itself: the user pressed its DPI
   * button. The block shown takes them, so the next settings write does not put the old level
   * back, and so does the profile at `profileIndex`, as any edit of the user's would: a user
   * profile takes only what the press changed.
   */
  private followMouseStatus(dpi: number, reportRate: number): void {
    const shown: Partial<DeviceState> = { mouseDpi: dpi, mouseReportRate: reportRate };
    const block = this.state.mouseConfigInfo;
    const pressed: Partial<ConfigBlock> = {};
    if (block) {
      const dpiKnown = Number.isInteger(dpi) && dpi >= 0 && dpi < Math.max(1, block.dpi_count ?? MAX_DPI_LEVELS);
      const rateKnown = Number.isInteger(reportRate) && reportRate >= 0 && reportRate <= MAX_REPORT_RATE_INDEX;
      if (dpiKnown && dpi !== block.dpi_index) pressed.dpi_index = dpi;
      if (rateKnown && reportRate !== block.report_rate) pressed.report_rate = reportRate;
    }
    if (Object.keys(pressed).length === 0 || !block) {
      this.update(shown);
      return;
    }
    const next = { ...block, ...pressed };
    this.update({ ...shown, mouseConfigInfo: next });
    const index = this.profile.profileIndex;
    this.profile.updateMouseConfig(index, this.blockToStore(index, next, pressed));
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

  // ---- what a change shows and stores ---------------------------------------------------

  private showChange(parts: ChangedPart[]): ShownChange {
    return showChange(parts, () => this.pageShown);
  }

  /** The key list shown. */
  private shownKeys(after: MouseKey[]): ChangedPart<MouseKey[]> {
    return { read: () => this.state.mouseKeys, show: (mouseKeys) => this.update({ mouseKeys }), before: this.state.mouseKeys, after };
  }

  /**
   * The block shown, with the DPI level and polling rate it sets. A block given back or shown
   * again tells the DPI tab (which keeps its own copy of the levels) to take them again; so does
   * a new block of a profile or a restore when it is first shown.
   */
  private shownBlock(block: Partial<ConfigBlock>, { syncFirst }: { syncFirst: boolean }): ChangedPart<ShownBlock> {
    const shown = (value: ShownBlock, sync: boolean) =>
      this.update({ mouseConfigInfo: value.block, mouseDpi: value.dpi, mouseReportRate: value.rate, ...(sync ? { dpiSyncData: true } : {}) });
    const read = (): ShownBlock => ({ block: this.state.mouseConfigInfo, dpi: this.state.mouseDpi, rate: this.state.mouseReportRate });
    const before = read();
    return {
      read,
      show: (value) => shown(value, true),
      showFirst: (value) => shown(value, syncFirst),
      before,
      after: { block, dpi: block.dpi_index ?? before.dpi, rate: block.report_rate ?? before.rate },
      same: (a, b) => a.block === b.block,
    };
  }

  /** A field of the profile at `index`; nothing when there is no such profile. */
  private storedField<F extends 'mouseKeys' | 'defaultConfig'>(index: number, field: F, after: Profile[F]): ChangedPart[] {
    const profile = this.profile.profiles[index];
    if (!profile) return [];
    const store = (value: Profile[F]) =>
      field === 'mouseKeys' ? this.profile.updateMouseKeys(index, value as MouseKey[]) : this.profile.updateMouseConfig(index, value as Partial<ConfigBlock>);
    return [{ read: () => this.profile.profiles[index]?.[field], show: (value) => store(value as Profile[F]), before: profile[field], after, same: sameJson }];
  }

  /**
   * What an edit stores into the profile at `index`. The built-in row follows the mouse while
   * edits go to it, so it takes what is shown; a user profile keeps what the user put in it and
   * takes only what the edit changes.
   */
  private keysToStore(index: number, shown: MouseKey[], edit: KeyEdit): MouseKey[] {
    const own = this.profile.profiles[index]?.mouseKeys;
    return index === BUILT_IN_ROW || !own ? shown : edit(own);
  }

  private blockToStore(index: number, shown: Partial<ConfigBlock>, change: Partial<ConfigBlock>): Partial<ConfigBlock> {
    const own = this.profile.profiles[index]?.defaultConfig;
    return index === BUILT_IN_ROW || !own ? shown : { ...own, ...change };
  }

  /** Which profile edits go into and which one is marked active. */
  private profileMarks(index: number): ChangedPart<ProfileMarks> {
    const read = (): ProfileMarks => ({
      index: this.profile.profileIndex,
      active: this.profile.profiles.findIndex((p) => p.active),
      count: this.profile.profiles.length,
    });
    const before = read();
    return {
      read,
      show: (marks) => {
        this.setProfileIndex(marks.index);
        if (marks.active >= 0) this.profile.activeProfile(marks.active);
      },
      before,
      after: { ...before, index, active: index },
      same: (a, b) => a.index === b.index && a.active === b.active && a.count === b.count,
    };
  }

  /** The macro list (stored as it changes). */
  private macroListPart(after: Macro[]): ChangedPart<Macro[]> {
    return { read: () => this.macro.macroList, show: (list) => void this.macro.setMacroList(list), before: this.macro.macroList, after, same: sameJson };
  }

  /**
   * The keys of every stored profile after a change of the macro list: each profile's own keys
   * adjusted (so none keeps a binding to a moved or deleted macro); the built-in row, while
   * edits go to it, takes the keys shown.
   */
  private everyProfilesKeys(shown: MouseKey[], adjust: KeyEdit): ChangedPart<MouseKey[][]> {
    const read = () => this.profile.profiles.map((p) => p.mouseKeys);
    const index = this.profile.profileIndex;
    return {
      read,
      show: (keys) => this.profile.setProfiles((list) => list.map((p, i) => ({ ...p, mouseKeys: keys[i] ?? p.mouseKeys }))),
      before: read(),
      after: this.profile.profiles.map((p, i) => (i === index ? this.keysToStore(i, shown, adjust) : adjust(p.mouseKeys))),
      same: sameJson,
    };
  }

  /** The open mouse, when there is one to write to. */
  private get openDevice(): MouseDevice | undefined {
    return this.state.deviceStatus ? this.state.connectedMouse : undefined;
  }

  /**
   * Makes `change` at once (it is shown before this returns), or once the change of several
   * frames under way has settled (or been given up at the bound).
   */
  private afterWholeChange<T>(change: () => Promise<T>): Promise<T> {
    return this.wholeChange ? this.wholeChange.then(change) : change();
  }

  /** Makes a change of several frames; every change after it waits until it has settled. */
  private asWholeChange<T>(change: () => Promise<T>): Promise<T> {
    const run = this.afterWholeChange(change);
    const settled: Promise<void> = run.then(
      () => this.endWholeChange(settled),
      () => this.endWholeChange(settled),
    );
    this.wholeChange = settled;
    return run;
  }

  private endWholeChange(settled: Promise<void>): void {
    if (this.wholeChange === settled) this.wholeChange = undefined;
  }

  // ---- edits from the tabs ------------------------------------------------------------

  /**
   * An edit of the key list: shown at once, stored into the profile at `profileIndex`, then
   * written to the mouse by the one rule of `./changes`. Resolves true when the mouse took it;
   * false when it did not (or no mouse is open), so the tab can tell the truth in its toast.
   * `onLanded` hears of a write told as not taken that landed after all.
   */
  applyMouseKeys = (edit: KeyEdit, onLanded?: () => void): Promise<boolean> => this.afterWholeChange(async () => {
    const index = this.profile.profileIndex;
    const keys = edit(this.state.mouseKeys);
    const change = this.showChange([this.shownKeys(keys), ...this.storedField(index, 'mouseKeys', this.keysToStore(index, keys, edit))]);
    const device = this.openDevice;
    if (!device) return false;
    return settleWrite([{ send: () => device.writeKeys(keys) }], change, 'applyMouseKeys', onLanded);
  });

  /**
   * An edit of the settings block: the change is laid over the block shown (which always
   * carries the DPI level and polling rate the mouse last reported), then goes the same way
   * as a key edit; the whole block goes to the mouse.
   */
  applyMouseConfig = (change: Partial<ConfigBlock>, onLanded?: () => void): Promise<boolean> => this.afterWholeChange(async () => {
    const index = this.profile.profileIndex;
    // Without a block read from the mouse, the level and rate it reported still go out.
    const reported = { dpi_index: this.state.mouseDpi, report_rate: this.state.mouseReportRate };
    const block: Partial<ConfigBlock> = { ...(this.state.deviceStatus ? reported : {}), ...this.state.mouseConfigInfo, ...change };
    const shown = this.showChange([
      this.shownBlock(block, { syncFirst: false }),
      ...this.storedField(index, 'defaultConfig', this.blockToStore(index, block, change)),
    ]);
    const device = this.openDevice;
    if (!device) return false;
    return settleWrite([{ send: () => device.writeConfig(block) }], shown, 'applyMouseConfig', onLanded);
  });

  // ---- profiles and resets ------------------------------------------------------------

  /**
   * The frames of a profile: its keys, then its settings. When the settings are refused, the
   * keys the mouse took are put back, so it stays wholly on the profile it had.
   */
  private profileFrames(device: MouseDevice, keys: MouseKey[], block: Partial<ConfigBlock>, keysBefore: MouseKey[]): WriteStep[] {
    return [
      {
        send: () => device.writeKeys(keys),
        putBack: () => (keysBefore.length > 0 && showsOneOf(this.state.mouseKeys, keys, keysBefore) ? device.writeKeys(keysBefore) : undefined),
      },
      { send: () => device.writeConfig(block) },
    ];
  }

  /** A profile's keys and settings, shown. */
  private shownProfile(profile: Profile) {
    const keys = copyKeys(profile.mouseKeys);
    const block = { ...profile.defaultConfig };
    return { keys, block, parts: [this.shownKeys(keys), this.shownBlock(block, { syncFirst: true })] };
  }

  /**
   * Shows a profile and, when a mouse is open, sends its keys and then its settings. The
   * context has changed when this returns; the promise settles with whether the mouse took
   * the whole profile (a profile it did not take is given back as any change is).
   */
  loadCustomProfile = (profile: Profile, onLanded?: () => void): Promise<boolean> => this.asWholeChange(async () => {
    const keysBefore = this.state.mouseKeys;
    const { keys, block, parts } = this.shownProfile(profile);
    const change = this.showChange(parts);
    const device = this.openDevice;
    if (!device) return false;
    return settleWrite(this.profileFrames(device, keys, block, keysBefore), change, 'loadCustomProfile', onLanded);
  });

  /**
   * The profile list's switch: edits go into profile `index` from now on, the list marks it
   * active and the mouse gets its keys and settings. A switch the mouse did not take wholly
   * gives the index, the mark and the screens back to the profile it still holds; one that
   * lands late is made again then, and `onLanded` is told.
   */
  switchProfile = (index: number, onLanded?: () => void): Promise<ProfileSwitchOutcome> => this.asWholeChange(async () => {
    const target = this.profile.profiles[index];
    if (!target) return 'failed';
    const keysBefore = this.state.mouseKeys;
    const marks = this.profileMarks(index);
    const { keys, block, parts } = this.shownProfile(target);
    const change = this.showChange([marks, ...parts]);
    const device = this.openDevice;
    if (!device) return 'offline';
    return (await settleWrite(this.profileFrames(device, keys, block, keysBefore), change, 'switchProfile', onLanded)) ? 'written' : 'failed';
  });

  /**
   * Gives one key back its model default and writes the key list, as any key edit goes:
   * resolves whether the mouse took it.
   */
  resetSingleKey = async (device: MouseDevice | undefined, keyIndex: number, onLanded?: () => void): Promise<boolean> => {
    const source = device ?? this.state.connectedMouse;
    if (!source) return false;
    const defaults = await this.requireModelDefaults(source);
    const defaultKey = defaults.keys[keyIndex];
    if (!defaultKey || !this.state.mouseKeys.some((key) => key.index === keyIndex)) {
      console.warn('[resetSingleKey] no key at index', keyIndex);
      return false;
    }
    const { keyName, type, code1, code2, code3 } = defaultKey;
    return this.applyMouseKeys((keys) => keys.map((key) => (key.index === keyIndex ? { ...key, keyName, type, code1, code2, code3 } : key)), onLanded);
  };

  /**
   * Shows the model's default keys (stored whole: the user restored every key) and sends the
   * mouse's key reset; resolves whether the mouse took it.
   */
  resetAllMouseKeys = (device: MouseDevice | undefined, onLanded?: () => void): Promise<boolean> => this.afterWholeChange(async () => {
    const source = device ?? this.state.connectedMouse;
    if (!source) return false;
    const defaults = await this.requireModelDefaults(source);
    const keys = copyKeys(defaults.keys);
    const change = this.showChange([this.shownKeys(keys), ...this.storedField(this.profile.profileIndex, 'mouseKeys', keys)]);
    if (!device) return false;
    return settleWrite([{ send: () => device.writeKeyReset() }], change, 'resetAllMouseKeys', onLanded);
  });

  /**
   * Writes the model's default settings, then resets the keys; both are shown and stored
   * whole into the profile at `profileIndex`. Resolves whether the mouse took both: a key
   * reset it refused gets the settings it had put back, and a restore that lands late is
   * shown again then and `onLanded` is told.
   */
  restoreFactorySettings = (device: MouseDevice | undefined, onLanded?: () => void): Promise<boolean> => this.asWholeChange(async () => {
    if (!device) return false;
    const defaults = await this.requireModelDefaults(device);
    const block: Partial<ConfigBlock> = {};
    for (const field of CONFIG_FIELDS) if (defaults.config[field] !== undefined) block[field] = defaults.config[field];
    block.dpi_flag = defaults.config.dpi_count;
    const keys = copyKeys(defaults.keys);
    const index = this.profile.profileIndex;
    const blockBefore = this.state.mouseConfigInfo;
    // The model's own data, not what the mouse holds: nothing to give back.
    this.update({ mouseLayout: defaults.keysLayout, mouseDPIInfo: defaults.dpiConfig, mouseDPIGroups: defaults.dpi });
    const change = this.showChange([
      this.shownBlock(block, { syncFirst: true }),
      this.shownKeys(keys),
      ...this.storedField(index, 'defaultConfig', block),
      ...this.storedField(index, 'mouseKeys', keys),
    ]);
    const frames: WriteStep[] = [
      {
        send: () => device.writeConfig(block),
        putBack: () => (blockBefore && showsOneOf(this.state.mouseConfigInfo, block, blockBefore) ? device.writeConfig(blockBefore) : undefined),
      },
      { send: () => device.writeKeyReset() },
    ];
    return settleWrite(frames, change, 'restoreFactorySettings', onLanded);
  });

  /**
   * Reads the firmware version from the mouse again (after an update) and shows it. Resolves
   * with the version read, or undefined when no mouse is open or it did not answer; the
   * version shown is then left as it was.
   */
  readDeviceVersion = async (): Promise<string | undefined> => {
    const device = this.openDevice;
    if (!device) return undefined;
    const { version } = await device.getVersionInfo();
    if (!version || this.state.connectedMouse !== device) return undefined;
    this.update({ deviceVersion: version, dongleVersion: version, hasMacroType4: compareVersions(version, MACRO_TYPE4_VERSION) >= 0 });
    return version;
  };

  // ---- macros -------------------------------------------------------------------------

  /**
   * A change of the macro list with the key list that goes with it, shown and stored, then
   * written: the image, then the keys. Keys that change go by the one rule (refused: the image
   * the mouse had is put back and everything is given back, so no button plays another macro);
   * keys that do not change fit either image, so their frame is only reported.
   */
  private async writeMacroChange(list: Macro[], keys: MouseKey[], adjust: KeyEdit, what: string, onLanded?: () => void): Promise<void> {
    const previous = this.macro.macroList;
    const keysChange = keys.some((key, i) => key !== this.state.mouseKeys[i]);
    const change = this.showChange([this.macroListPart(list), this.shownKeys(keys), this.everyProfilesKeys(keys, adjust)]);
    const device = this.openDevice;
    if (!device) return;
    let imageFailure: unknown;
    const frames: WriteStep[] = [
      {
        send: () =>
          device.setMacro(list, 0).then(
            () => TAKEN,
            (error: unknown) => {
              imageFailure = error;
              return NOT_TAKEN;
            },
          ),
        putBack: () => (showsOneOf(this.macro.macroList, list, previous) ? device.setMacro(previous, 0).then(() => TAKEN, () => NOT_TAKEN) : undefined),
      },
    ];
    if (keysChange) frames.push({ send: () => device.writeKeys(keys) });
    if (!(await settleWrite(frames, change, what, onLanded))) throw imageFailure ?? new MacroChangeNotTakenError();
    if (!keysChange && !(await device.writeKeys(keys)).sent) throw new MacroKeysNotTakenError();
  }

  /**
   * Makes `macros` the list and writes its image to the open mouse; after the commit every
   * key bound to a macro takes that macro's current type: in the context, in every profile
   * and on the mouse. Rejects with a `MacroImageError` when the list cannot be imaged (nothing
   * is stored or sent); when the mouse did not take it (the list, keys and profiles are then
   * as before); with a `MacroKeysNotTakenError` when it took the image and only keys that did
   * not change missed it. Without a mouse the list is only stored.
   */
  saveMacros = async (macros: Macro[] = this.macro.macroList, onLanded?: () => void): Promise<void> => {
    // Nothing is stored or shown that the image builder refuses (too many macros, a delay or
    // an image beyond the mouse's fields, a name out of bounds).
    buildMacroImage(macros, 0);
    if (macroListProblem(macros)) throw new MacroImageError('invalidList', 'The macro list was refused: names must have 1 to 20 characters.');
    if (!this.openDevice) {
      this.macro.setMacroList(macros);
      return;
    }
    const adjust: KeyEdit = (own) => refreshMacroTypes(own, macros);
    await this.asWholeChange(() => this.writeMacroChange(macros, adjust(this.state.mouseKeys), adjust, 'saveMacros', onLanded));
  };

  /**
   * Deletes macro `index` and keeps every binding right: keys bound to it fall back to their
   * built-in assignment and keys bound to later macros follow them, in the context and in
   * every stored profile. An open mouse then gets the remaining image and the key list; when
   * it does not take them the macro is kept and the promise rejects, as for `saveMacros`.
   */
  deleteMacro = (index: number, onLanded?: () => void): Promise<void> =>
    this.asWholeChange(async () => {
      if (!Number.isInteger(index) || index < 0 || index >= this.macro.macroList.length) return;
      const list = this.macro.macroList.filter((_, i) => i !== index);
      const unbind: KeyEdit = (own) => unbindDeletedMacro(own, index, this.t);
      await this.writeMacroChange(list, unbind(this.state.mouseKeys), unbind, 'deleteMacro', onLanded);
    });
}

/** The mouse took a macro image but not the key list sent after it (keys that had not changed). */
export class MacroKeysNotTakenError extends Error {
  constructor() {
    super('The mouse took the macros but not the keys bound to them.');
    this.name = 'MacroKeysNotTakenError';
  }
}

/** The mouse did not take the keys that go with a macro change; the change was given back. */
export class MacroChangeNotTakenError extends Error {
  constructor() {
    super('The mouse did not take the keys that go with the macros; the macros it had were put back.');
    this.name = 'MacroChangeNotTakenError';
  }
}
