/** A named copy of the mouse's key assignments and settings, and the built-in list. */
import type { ConfigBlock, MouseKey } from '../commands/types';

export interface Profile {
  name: string;
  /** True for exactly one profile of the list: the one the mouse was last switched to. */
  active: boolean;
  mouseKeys: MouseKey[];
  /** May hold a subset of the fields; a write sends absent fields as 0. */
  defaultConfig: Partial<ConfigBlock>;
  /** An imported profile keeps every further field its file carried. */
  [extra: string]: unknown;
}

export const maxProfiles = 6;
export const PROFILES_STORAGE_KEY = 'mouse_profiles';

function builtInKey(position: number, keyName: string, lang: string, type: number, code1: number): MouseKey {
  return { index: position, keyValue: position, keyName, lang, type, code1, code2: 0, code3: 0 };
}

/** The built-in list: profile 0, "onboardConfig", with the mouse's factory assignments. */
export const defaultProfiles: readonly Profile[] = deepFreeze([
  {
    name: 'onboardConfig',
    active: true,
    mouseKeys: [
      builtInKey(0, 'leftButton', '102', 32, 1),
      builtInKey(1, 'rightButton', '104', 32, 2),
      builtInKey(2, 'middleButton', '105', 32, 4),
      builtInKey(3, 'backward', '107', 32, 8),
      builtInKey(4, 'forward', '106', 32, 16),
      builtInKey(5, '110_dpi', '110_dpi', 33, 85),
      builtInKey(6, '108', '108', 33, 170),
      builtInKey(7, '109', '109', 33, 170),
      builtInKey(8, '111_dpisubtract', '111_dpisubtract', 33, 170),
      builtInKey(9, 'fireKey', 'fireKey', 33, 97),
    ],
    defaultConfig: {
      report_rate: 3,
      dpi_index: 2,
      dpi_flag: 6,
      dpi_count: 6,
      dpi1_value: 800,
      dpi2_value: 1600,
      dpi3_value: 2400,
      dpi4_value: 3200,
      dpi5_value: 5000,
      dpi6_value: 12000,
      scroll_flag: 0,
      lod_value: 1,
      sensor_flag: 53,
      key_respond: 8,
      sleep_light: 10,
      highspeed_mode: 0,
    },
  },
]);

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}
