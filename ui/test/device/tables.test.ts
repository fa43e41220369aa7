import { describe, expect, it, vi } from 'vitest';
import keyinfosJson from '../../device/tables/keyinfos.json';
import modelJson from '../../device/tables/mouse_info_r926.json';
import { localeKeys } from '../../locales/keys';
import {
  KeyboardList,
  OtherList,
  ProductTable,
  SystemKeyList,
  buildKeysJsonList,
  dataFileLoader,
  findProduct,
  kcLabel,
  kcUsage,
  keyBindingName,
  keysJsonFile,
  loadProductConfig,
  modifierNames,
  webCodeLabel,
  webCodeToLabel,
  webCodeToUsage,
  webCodeUsage,
} from '../../device/tables';
import type { LegacyKeyInfosFile, MouseInfoFile } from '../../device/tables/types';

/** A translation that shows which key was looked up. */
const t = (key: string) => `t(${key})`;
const keysJsonList = buildKeysJsonList(t);

/** Browser key codes of the key panel's keyboard labels. */
const labelToWebCode: Record<string, string> = {
  '-': 'Minus', '，': 'Comma', ';': 'Semicolon', '.': 'Period', '‘': 'Quote', '[': 'BracketLeft', ']': 'BracketRight',
  '\\': 'Backslash', '/': 'Slash', '`': 'Backquote', '=': 'Equal', Backspace: 'Backspace', 'Caps Lock': 'CapsLock',
  Delete: 'Delete', Down: 'ArrowDown', End: 'End', Enter: 'Enter', Esc: 'Escape', Home: 'Home', Insert: 'Insert',
  Left: 'ArrowLeft', 'Num -': 'NumpadSubtract', 'Num *': 'NumpadMultiply', 'Num /': 'NumpadDivide', 'Num +': 'NumpadAdd',
  'Num Del': 'NumpadDecimal', 'Num Enter': 'NumpadEnter', 'Num Lock': 'NumLock', 'Page Down': 'PageDown',
  'Page Up': 'PageUp', Pause: 'Pause', Right: 'ArrowRight', 'Left Windows': 'MetaLeft', 'Right Windows': 'MetaRight',
  'Left Alt': 'AltLeft', 'Right Alt': 'AltRight', 'Left Ctrl': 'ControlLeft', 'Right Ctrl': 'ControlRight',
  'Left Shift': 'ShiftLeft', 'Right Shift': 'ShiftRight', 'Scroll Lock': 'ScrollLock', Space: 'Space', Tab: 'Tab', Up: 'ArrowUp',
};
function webCodeOfLabel(label: string): string {
  if (/^[0-9]$/.test(label)) return 'Digit' + label;
  if (/^[A-Z]$/.test(label)) return 'Key' + label;
  if (/^F\d+$/.test(label)) return label;
  if (/^Num \d$/.test(label)) return 'Numpad' + label.slice(4);
  return labelToWebCode[label];
}

describe('keyboard code tables', () => {
  it('hold the rows the key names and labels need', () => {
    expect(Object.keys(kcUsage)).toHaveLength(123);
    expect(Object.keys(webCodeUsage)).toHaveLength(126);
    expect(Object.keys(kcLabel)).toHaveLength(111);
    expect(Object.keys(webCodeLabel)).toHaveLength(114);
    expect(Object.values(webCodeUsage).every((kc) => kc in kcUsage)).toBe(true);
  });

  it('give each keyboard entry of the key panel the usage of its key', () => {
    const entries = KeyboardList.flatMap((g) => g.keycodes);
    expect(entries).toHaveLength(102);
    for (const entry of entries) {
      const code = webCodeOfLabel(entry.name);
      expect(code, entry.name).toBeDefined();
      expect([entry.name, webCodeToUsage(code)]).toEqual([entry.name, entry.code2]);
      expect([entry.type, entry.code1, entry.code3]).toEqual([16, 0, 0]);
    }
  });

  it('agree with the old catalogue on every key both hold', () => {
    const legacy = (keyinfosJson as LegacyKeyInfosFile).keyInfos;
    expect(legacy).toHaveLength(142);
    expect(legacy.filter((k) => k.type === 16)).toHaveLength(124);
    for (const entry of legacy.filter((k) => k.type === 16 && k.code in kcUsage)) expect([entry.code, entry.code2]).toEqual([entry.code, kcUsage[entry.code]]);
  });

  it('give modifier keys the usages the macro image folds into modifier bits', () => {
    expect(['ControlLeft', 'ShiftLeft', 'AltLeft', 'MetaLeft', 'ControlRight', 'ShiftRight', 'AltRight', 'MetaRight'].map(webCodeToUsage)).toEqual([
      224, 225, 226, 227, 228, 229, 230, 231,
    ]);
  });

  it.each([
    ['NumpadComma', 54],
    ['OSLeft', 227],
    ['AudioVolumeMute', 168],
    ['F24', 115],
    ['KeyA', 4],
    ['Fn', undefined],
    ['toString', undefined],
  ])('webCodeToUsage(%j) = %s', (code, expected) => {
    expect(webCodeToUsage(code)).toBe(expected);
  });

  it.each([
    ['F13', 'F13'],
    ['F14', ''],
    ['IntlYen', ''],
    ['ArrowRight', '→'],
    ['Digit1', '1 !'],
    ['Quote', '\' "'],
    ['Numpad7', 'Num 7'],
    ['constructor', ''],
  ])('webCodeToLabel(%j) = %j', (code, expected) => {
    expect(webCodeToLabel(code)).toBe(expected);
  });
});

describe('key catalogues', () => {
  it('hold the entries of each section', () => {
    const count = (groups: typeof SystemKeyList) => groups.reduce((n, g) => n + g.keycodes.length, 0);
    expect([SystemKeyList.length, count(SystemKeyList)]).toEqual([4, 31]);
    expect([OtherList.length, count(OtherList)]).toEqual([6, 42]);
    expect(keysJsonFile.system.list.map((g) => [g.type, g.lang, g.keycodes.length])).toEqual([
      ['mouse', '101_mouse', 9],
      ['media', '124_media', 18],
    ]);
  });

  it('name keys and groups by texts of the language tables (DPI and Windows show as they stand)', () => {
    const named = new Set<string>([
      ...SystemKeyList.flatMap((g) => [g.name, ...g.keycodes.map((k) => k.name)]),
      ...OtherList.flatMap((g) => [g.name, ...g.keycodes.map((k) => k.desc).filter((d) => d !== '')]),
      'forbidden',
      'dpiSwitch',
      '530',
      ...keysJsonFile.system.list.flatMap((g) => g.keycodes.map((k) => k.lang ?? '')),
      ...modelJson.DefaultProfile.mouseKeys.map((k) => k.keyName),
    ]);
    const known = new Set<string>(localeKeys);
    expect([...named].filter((key) => !known.has(key))).toEqual(['DPI', 'Windows']);
  });

  it('flattens keys.json with translated names', () => {
    expect(keysJsonList).toHaveLength(27);
    expect(keysJsonList[0]).toMatchObject({ name: 't(102)', lang: '102', type: 32, code1: 1 });
  });

  it.each([
    ['32/1/0/0', [32, 1, 0, 0], 't(leftButton)'],
    ['32/0/0/0, from Other', [32, 0, 0, 0], 't(forbidden)'],
    ['33/85/0/0', [33, 85, 0, 0], 't(DPI)'],
    ['33/97/0/0', [33, 97, 0, 0], ''],
    ['33/170/0/0', [33, 170, 0, 0], ''],
    ['16/1/6/0 by its systemKey entry', [16, 1, 6, 0], 't(copy)'],
    ['16/1/4/0', [16, 1, 4, 0], 't(Ctrl + A)'],
    ['16/0/4/0', [16, 0, 4, 0], 'A'],
    ['16/0/224/0', [16, 0, 224, 0], 'Left Ctrl'],
    ['16/2/4/0, modifiers and the key', [16, 2, 4, 0], 'SHIFT+A'],
    ['16/18/0/0, modifiers alone', [16, 18, 0, 0], 'CTRL+SHIFT'],
    ['240/1/3/0', [240, 1, 3, 0], 't(dpiSwitch)'],
    ['240/1/1/0', [240, 1, 1, 0], 't(DPI +)'],
    ['48/233/0/0 from systemKey ahead of keys.json', [48, 233, 0, 0], 't(volumeUp)'],
    ['48/35/2/0', [48, 35, 2, 0], 't(browserHomePage)'],
    ['112 with code1 2', [112, 2, 0, 3], 't(530)3'],
    ['112 with code1 0', [112, 0, 0, 0], 't(530)1'],
  ])('keyBindingName %s', (_name, [type, code1, code2, code3], expected) => {
    expect(keyBindingName(keysJsonList, type, code1, code2, code3, t)).toBe(expected);
  });

  it('falls back to keys.json for a binding only it names', () => {
    const list = [...keysJsonList, { name: 'Plain', code: 'X', type: 48, code1: 1, code2: 2, code3: 3 }];
    expect(keyBindingName(list, 48, 1, 2, 3, t)).toBe('Plain');
  });

  it.each([
    [17, ['CTRL']],
    [255, ['CTRL', 'WIN', 'ALT', 'SHIFT']],
    [0, []],
    [0x40, ['ALT']],
  ])('modifierNames(%i)', (bits, expected) => {
    expect(modifierNames(bits)).toEqual(expected);
  });
});

describe('products and data files', () => {
  it.each([
    ['USB DONGLE', 'default'],
    ['KORVELINE J7', 'row'],
    ['', 'default'],
  ])('findProduct(%j) gives the %s entry', (name, which) => {
    const entry = findProduct(name);
    expect(entry).toEqual({ id: 'J7', displayName: 'J7', configFile: 'mouse_info_r926' });
    expect(entry === ProductTable[0]).toBe(which === 'row');
  });

  it('loads the model file on demand', async () => {
    const { default: file } = (await loadProductConfig(findProduct('J7'))) as { default: MouseInfoFile };
    expect(file.keysLayout).toHaveLength(6);
    expect(file.keysLayout[2]).toEqual({
      keyLeft: 290, keyRight: null, keyTop: 75, line1Left: 130, line1Top: 95, line1Width: 160,
      line2Left: 230, line2Top: 100, line2Width: 0, line2Rotate: 0, keyDotLeft: 125, keyDotTop: 90,
    });
    expect(file.dpi.map((d) => [d.dpiValue, d.dpiBgColor])).toEqual([
      [800, '#ff00001a'], [1600, '#00ff001a'], [2400, '#0000ff1a'], [3200, '#8000801a'], [6400, '#ffff001a'], [12000, '#00ffff1a'],
    ]);
    expect(file.dpiConfig).toEqual({ min: 200, max: 12000, defaultCount: 6, defaultSelected: 1, sliderMarks: [200, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000] });
    expect(file.DefaultProfile.mouseKeys.map((k) => [k.keyName, k.lang, k.type, k.code1])).toEqual([
      ['leftButton', '102', 32, 1], ['rightButton', '104', 32, 2], ['middleButton', '105', 32, 4],
      ['backward', '107', 32, 8], ['forward', '106', 32, 16], ['dpi', '110', 33, 85],
    ]);
    expect(Object.keys(file.DefaultProfile.defaultConfig)).toEqual([
      'report_rate', 'dpi_index', 'dpi_flag', 'dpi_count', 'dpi1_value', 'dpi2_value', 'dpi3_value', 'dpi4_value', 'dpi5_value',
      'dpi6_value', 'scroll_flag', 'lod_value', 'sensor_flag', 'key_respond', 'sleep_light', 'highspeed_mode', 'wakeup_flag',
      'move_light_flag', 'light_mode',
    ]);
  });

  it('lists its four files and rejects any other name like a missing module', async () => {
    expect(dataFileLoader.keys()).toEqual(['./keyinfos.json', './keys.json', './mouse_info_r926.json', './newKeyInfos.json']);
    await expect(dataFileLoader('./keys.json')).resolves.toHaveProperty('default.system.lang', '20000');
    await expect(dataFileLoader('./nope.json')).rejects.toMatchObject({ message: "Cannot find module './nope.json'", code: 'MODULE_NOT_FOUND' });
    await expect(dataFileLoader('constructor')).rejects.toMatchObject({ code: 'MODULE_NOT_FOUND' });
  });

  it('logs and rethrows when a model file is missing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const missing = { id: 'X', displayName: 'X9', configFile: 'mouse_info_x9' };
    await expect(loadProductConfig(missing)).rejects.toMatchObject({ code: 'MODULE_NOT_FOUND' });
    expect(error).toHaveBeenCalledWith('Failed to load config for X9:', expect.any(Error));
    error.mockRestore();
  });
});
