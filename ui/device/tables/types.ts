import type { ConfigBlock, MouseKey } from '../commands/types';

/** An assignment offered by the key catalogues, in KeyBinding form. */
export interface KeyInfo {
  name: string;
  desc: string;
  lang?: string;
  type: number;
  code1: number;
  code2: number;
  code3: number;
}

export interface KeyInfoGroup {
  type: string;
  name: string;
  show: number | boolean;
  lang: string;
  keycodes: KeyInfo[];
}

export interface KeyInfoSection {
  lang: string;
  list: KeyInfoGroup[];
}

/** newKeyInfos.json */
export interface NewKeyInfosFile {
  systemKey: KeyInfoSection;
  Keyboard: KeyInfoSection;
  Other: KeyInfoSection;
}

/** An entry of keys.json. */
export interface KeysJsonEntry {
  name: string;
  code: string;
  lang?: string;
  type: number;
  code1: number;
  code2: number;
  code3: number;
}

export interface KeysJsonGroup {
  type: string;
  lang: string;
  keycodes: KeysJsonEntry[];
}

/** keys.json */
export interface KeysJsonFile {
  system: { lang: string; list: KeysJsonGroup[] };
}

/** An entry of the older catalogue keyinfos.json. */
export interface LegacyKeyInfo {
  name: string;
  code: string;
  lang?: string;
  type: number;
  code1: number;
  code2: number;
  code3: number;
}

export interface LegacyKeyInfosFile {
  keyInfos: LegacyKeyInfo[];
}

/** Where a button's label box and callout are drawn over the product picture (px). */
export interface KeyLayout {
  keyLeft: number | null;
  keyRight: number | null;
  keyTop: number;
  line1Left: number;
  line1Top: number;
  line1Width: number;
  line2Left: number;
  line2Top: number;
  line2Width: number;
  line2Rotate: number;
  keyDotLeft: number;
  keyDotTop: number;
}

export interface DpiLevel {
  key: string;
  dpiIndex: number;
  dpiValue: number;
  dpiColor: string;
  dpiBgColor: string;
}

export interface DpiConfig {
  min: number;
  max: number;
  defaultCount: number;
  defaultSelected: number;
  sliderMarks: number[];
}

export interface LightMode {
  name: string;
  lang: string;
  value: number;
  brightness: boolean;
  speed: boolean;
  color: boolean;
}

/** mouse_info_r926.json */
export interface MouseInfoFile {
  name: string;
  type: string;
  keysLayout: KeyLayout[];
  dpi: DpiLevel[];
  dpiConfig: DpiConfig;
  light: LightMode[];
  reportRate: Record<string, number[]>;
  DefaultProfile: { mouseKeys: MouseKey[]; defaultConfig: ConfigBlock };
}

export interface ProductEntry {
  id: string;
  displayName: string;
  configFile: string;
}

/** The model data the UI works with, produced by `MouseDevice.loadDefaultConfig`. */
export interface ModelDefaults {
  keysLayout: KeyLayout[];
  keys: MouseKey[];
  config: ConfigBlock;
  dpi: DpiLevel[];
  dpiConfig: DpiConfig;
}

/** A translation function: a LocaleKey in, the text out (a plain name comes back unchanged). */
export type Translate = (key: string) => string;
