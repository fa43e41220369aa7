import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PROFILES_STORAGE_KEY, defaultProfiles, type Profile } from './profile';
import { createProfileStore } from './store';

function profile(name: string, active = false): Profile {
  return { ...structuredClone(defaultProfiles[0] as Profile), name, active };
}

function stored(): Profile[] {
  return JSON.parse(localStorage.getItem(PROFILES_STORAGE_KEY) ?? 'null');
}

function storeWith(list: Profile[]) {
  localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify(list));
  const store = createProfileStore(localStorage);
  store.initProfiles('KORVELINE J7');
  return store;
}

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('the built-in list', () => {
  it('is one active "onboardConfig" profile with the factory keys and settings, in stored field order', () => {
    const rows: [string, string, number, number][] = [
      ['leftButton', '102', 32, 1],
      ['rightButton', '104', 32, 2],
      ['middleButton', '105', 32, 4],
      ['backward', '107', 32, 8],
      ['forward', '106', 32, 16],
      ['110_dpi', '110_dpi', 33, 85],
      ['108', '108', 33, 170],
      ['109', '109', 33, 170],
      ['111_dpisubtract', '111_dpisubtract', 33, 170],
      ['fireKey', 'fireKey', 33, 97],
    ];
    const keys = rows.map(([keyName, lang, type, code1], i) => ({ index: i, keyValue: i, keyName, lang, type, code1, code2: 0, code3: 0 }));
    const config =
      '{"report_rate":3,"dpi_index":2,"dpi_flag":6,"dpi_count":6,"dpi1_value":800,"dpi2_value":1600,"dpi3_value":2400,' +
      '"dpi4_value":3200,"dpi5_value":5000,"dpi6_value":12000,"scroll_flag":0,"lod_value":1,"sensor_flag":53,' +
      '"key_respond":8,"sleep_light":10,"highspeed_mode":0}';
    expect(JSON.stringify(defaultProfiles)).toBe(`[{"name":"onboardConfig","active":true,"mouseKeys":${JSON.stringify(keys)},"defaultConfig":${config}}]`);
  });
});

describe('loading the profile list', () => {
  it('uses the built-in list when nothing is stored, and writes it', () => {
    const store = createProfileStore(localStorage);
    expect(store.profiles).toEqual([]);
    const loaded = store.initProfiles('KORVELINE J7');
    expect(loaded).toEqual(defaultProfiles);
    expect(loaded[0].mouseKeys).not.toBe(defaultProfiles[0].mouseKeys);
    expect(localStorage.getItem(PROFILES_STORAGE_KEY)).toBe(JSON.stringify(defaultProfiles));
  });

  it('keeps a stored list of seven profiles unchanged, and refuses an eighth', () => {
    const seven = [profile('onboardConfig', true), ...[1, 2, 3, 4, 5, 6].map((n) => ({ ...profile(`p${n}`), extra: n }))];
    const store = storeWith(seven);
    expect(store.profiles).toEqual(seven);
    expect(store.createProfile('eighth', 0)).toBe(false);
    expect(store.profiles).toHaveLength(7);
  });

  it.each([
    ['not JSON', '{oops'],
    ['null', 'null'],
    ['false', 'false'],
    ['zero', '0'],
    ['an empty text', '""'],
    ['an object', '{"name":"x"}'],
    ['an empty list', '[]'],
    ['a list of nothing usable', '[1, null, {"name": "no keys"}]'],
  ])('falls back to the built-in list when the stored value is %s', (_, value) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(PROFILES_STORAGE_KEY, value);
    const store = createProfileStore(localStorage);
    expect(store.initProfiles('x')).toEqual(defaultProfiles);
    expect(stored()).toEqual(defaultProfiles);
  });

  it('drops unusable entries but keeps the rest', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const good = profile('onboardConfig', true);
    localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([good, 'junk', { name: 'x', mouseKeys: 3 }]));
    const store = createProfileStore(localStorage);
    expect(store.initProfiles('x')).toEqual([good]);
  });

  it.each([
    ['a malformed first entry', [{ name: 'onboardConfig', mouseKeys: 'junk' }, profile('mine', true)], false],
    ['a first entry that is no record', [null, profile('mine')], true],
  ])('keeps row 0 the built-in profile when the stored list has %s', (_name, list, builtInActive) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = storeWith(list as Profile[]);
    expect(store.profiles.map((p) => [p.name, p.active])).toEqual([
      ['onboardConfig', builtInActive],
      ['mine', !builtInActive],
    ]);
    expect(store.profiles[0]).toEqual({ ...defaultProfiles[0], active: builtInActive });
    expect(stored()[0].name).toBe('onboardConfig');
  });
});

describe('changing the list', () => {
  it('creates an inactive deep copy and never alters the built-in list', () => {
    const store = storeWith([profile('onboardConfig', true)]);
    expect(store.createProfile('mine', 0)).toBe(true);
    store.updateMouseKeys(1, [{ index: 0, keyValue: 0, keyName: 'x', lang: '', type: 16, code1: 0, code2: 4, code3: 0 }]);
    expect(store.profiles[1]).toMatchObject({ name: 'mine', active: false });
    expect(store.profiles[0].mouseKeys).toEqual(defaultProfiles[0].mouseKeys);
    expect(store.profiles[0].mouseKeys).not.toBe(store.profiles[1].mouseKeys);
    expect(stored()[1].mouseKeys).toHaveLength(1);
  });

  it('never copies a missing profile', () => {
    const store = storeWith([profile('onboardConfig', true)]);
    const before = localStorage.getItem(PROFILES_STORAGE_KEY);
    expect(store.createProfile('ghost', 3)).toBe(false);
    expect(store.createProfile('ghost', -1)).toBe(false);
    expect(store.profiles).toHaveLength(1);
    expect(localStorage.getItem(PROFILES_STORAGE_KEY)).toBe(before);
  });

  it.each([-1, 2, 1.5, Number.NaN])('ignores updates at index %s and writes nothing', (index) => {
    const store = storeWith([profile('onboardConfig', true), profile('b')]);
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const before = store.profiles;
    store.updateMouseKeys(index, []);
    store.updateMouseConfig(index, { report_rate: 0 });
    store.renameProfile(index, 'x');
    store.delProfile(index);
    store.activeProfile(index);
    expect(store.profiles).toBe(before);
    expect(setItem).not.toHaveBeenCalled();
  });

  it('deleting the active profile at 0 activates the next one first', () => {
    const store = storeWith([profile('a', true), profile('b'), profile('c')]);
    store.delProfile(0);
    expect(store.profiles.map((p) => [p.name, p.active])).toEqual([['b', true], ['c', false]]);
    expect(stored().map((p) => p.active)).toEqual([true, false]);
  });

  it('deleting the active profile elsewhere activates the one before it', () => {
    const store = storeWith([profile('a'), profile('b'), profile('c', true)]);
    store.delProfile(2);
    expect(store.profiles.map((p) => [p.name, p.active])).toEqual([['a', false], ['b', true]]);
  });

  it('keeps at least one profile', () => {
    const store = storeWith([profile('a', true)]);
    store.delProfile(0);
    expect(store.profiles.map((p) => p.name)).toEqual(['a']);
  });

  it('activating moves the flag', () => {
    const store = storeWith([profile('a', true), profile('b'), profile('c')]);
    store.activeProfile(2);
    expect(store.profiles.map((p) => p.active)).toEqual([false, false, true]);
  });
});

describe('profileIndex', () => {
  it.each([
    ['row 2 active', [profile('onboardConfig'), profile('b'), profile('c', true)], 2],
    ['row 0 active', [profile('onboardConfig', true), profile('b')], 0],
    ['no row active', [profile('onboardConfig'), profile('b')], 0],
  ])('starts from the stored active row after a reload (%s)', (_name, list, expected) => {
    const store = storeWith(list);
    expect(store.profileIndex).toBe(expected);
    store.updateMouseConfig(store.profileIndex, { report_rate: 1 });
    expect(stored().map((p) => p.defaultConfig.report_rate)).toEqual(list.map((_, i) => (i === expected ? 1 : 3)));
  });

  it('keeps naming the profile last switched to when an earlier one is deleted', () => {
    const store = storeWith([profile('a'), profile('b'), profile('c'), profile('d', true)]);
    store.setProfileIndex(3);
    store.delProfile(1);
    expect(store.profileIndex).toBe(2);
    store.updateMouseConfig(store.profileIndex, { report_rate: 0 });
    expect(store.profiles.find((p) => p.name === 'd')!.defaultConfig).toEqual({ report_rate: 0 });
    expect(store.profiles.find((p) => p.name === 'c')!.defaultConfig).toEqual(defaultProfiles[0].defaultConfig);
  });

  it('is untouched by deleting a later profile, and follows the heir when its own profile goes', () => {
    const store = storeWith([profile('a'), profile('b', true), profile('c')]);
    store.setProfileIndex(1);
    store.delProfile(2);
    expect(store.profileIndex).toBe(1);
    store.delProfile(1);
    expect(store.profileIndex).toBe(0);
    expect(store.profiles[0]).toMatchObject({ name: 'a', active: true });
  });

  it('never points past the end after the list is replaced by a shorter one', () => {
    const store = storeWith([profile('a'), profile('b'), profile('c', true)]);
    store.setProfileIndex(2);
    store.setProfiles([profile('x', true), profile('y')]);
    expect(store.profileIndex).toBe(0);
    store.setProfileIndex(5);
    expect(store.profileIndex).toBe(0);
  });
});

describe('changes before the list is loaded', () => {
  it('a change made from the current list starts from the stored list', () => {
    localStorage.setItem(PROFILES_STORAGE_KEY, JSON.stringify([profile('a', true), profile('b')]));
    // Members work detached from the store, as screens destructure them.
    const { setProfiles } = createProfileStore(localStorage);
    setProfiles((list) => [...list, profile('imported')]);
    expect(stored().map((p) => p.name)).toEqual(['a', 'b', 'imported']);
  });
});

describe('names', () => {
  it.each([
    ['a blank name', '  '],
    ['a long name', 'x'.repeat(21)],
    ['a slash', 'a/b'],
    ['a colon', 'a:b'],
    ['a taken name', 'c'],
  ])('rename refuses %s and stores nothing', (_, name) => {
    const store = storeWith([profile('onboardConfig', true), profile('b'), profile('c')]);
    const before = localStorage.getItem(PROFILES_STORAGE_KEY);
    expect(store.renameProfile(1, name)).toBe(false);
    expect(store.createProfile(name, 0)).toBe(false);
    expect(store.profiles.map((p) => p.name)).toEqual(['onboardConfig', 'b', 'c']);
    expect(localStorage.getItem(PROFILES_STORAGE_KEY)).toBe(before);
  });

  it('renames another row, never row 0', () => {
    const store = storeWith([profile('onboardConfig', true), profile('b')]);
    expect(store.renameProfile(1, 'b')).toBe(true);
    expect(store.renameProfile(1, 'new name')).toBe(true);
    expect(store.renameProfile(0, 'mine')).toBe(false);
    expect(stored().map((p) => p.name)).toEqual(['onboardConfig', 'new name']);
  });

  it('gives only row 0 the built-in name back when it is stored translated', () => {
    const store = storeWith([profile('板载配置', true), profile('Onboard configuration'), profile('オンボード設定')]);
    store.applyBuiltInAlias();
    expect(stored().map((p) => p.name)).toEqual(['onboardConfig', 'Onboard configuration', 'オンボード設定']);
  });

  it('leaves a row 0 of any other name alone and writes nothing', () => {
    const store = storeWith([profile('Mine', true), profile('Onboard configuration')]);
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    store.applyBuiltInAlias();
    expect(store.profiles.map((p) => p.name)).toEqual(['Mine', 'Onboard configuration']);
    expect(setItem).not.toHaveBeenCalled();
  });
});
