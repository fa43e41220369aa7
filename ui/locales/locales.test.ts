import { describe, expect, it } from 'vitest';
import de_DE from './de_DE';
import en_US from './en_US';
import es_ES from './es_ES';
import fr_FR from './fr_FR';
import ja_JP from './ja_JP';
import ko_KR from './ko_KR';
import pl_PL from './pl_PL';
import ru_RU from './ru_RU';
import zh_CN from './zh_CN';
import {
  keysMissingFromEnglish,
  keysMissingFromOtherLanguages,
  keysOfTable,
  localeCodes,
  localeKeys,
  otherLanguageCodes,
  type LocaleCode,
} from './keys';

const tables: Record<LocaleCode, Record<string, string>> = {
  de_DE, en_US, es_ES, fr_FR, ja_JP, ko_KR, pl_PL, ru_RU, zh_CN,
};

const placeholdersOf = (text: string) => [...text.matchAll(/\{\{\s*([^}]*?)\s*\}\}/g)].map((m) => m[1]).sort();

describe('key list', () => {
  it('has 331 distinct keys', () => {
    expect(localeKeys).toHaveLength(331);
    expect(new Set(localeKeys).size).toBe(localeKeys.length);
  });

  it('names only listed keys among the omissions', () => {
    const known = new Set<string>(localeKeys);
    for (const key of [...keysMissingFromEnglish, ...keysMissingFromOtherLanguages]) {
      expect(known.has(key), key).toBe(true);
    }
  });

  it('gives each table its key count', () => {
    expect(keysOfTable('zh_CN')).toHaveLength(331);
    expect(keysOfTable('en_US')).toHaveLength(329);
    for (const code of otherLanguageCodes) expect(keysOfTable(code)).toHaveLength(275);
  });
});

describe.each(localeCodes)('table %s', (code) => {
  const table = tables[code];

  it('holds exactly its keys, in table order', () => {
    expect(Object.keys(table)).toEqual(keysOfTable(code));
  });

  it('has no empty and no stray-blank texts', () => {
    // Two texts are joined with what follows or keep a leading blank on purpose.
    const blankAllowed = new Set(['jumpToTray', 'mouseFirmwareVersion']);
    for (const [key, text] of Object.entries(table)) {
      expect(typeof text, key).toBe('string');
      expect(text.trim(), key).not.toBe('');
      if (!blankAllowed.has(key)) expect(text, key).toBe(text.trim());
    }
  });

  it('keeps the placeholders of the Chinese text', () => {
    for (const [key, text] of Object.entries(table)) {
      expect(placeholdersOf(text), key).toEqual(placeholdersOf(zh_CN[key as keyof typeof zh_CN]));
    }
  });
});

describe('placeholders', () => {
  it('appear only in the device count and the lower-limit message', () => {
    const withPlaceholders = Object.entries(zh_CN)
      .filter(([, text]) => placeholdersOf(text).length > 0)
      .map(([key, text]) => [key, placeholdersOf(text)]);
    expect(withPlaceholders).toEqual([
      ['findDevice', ['count']],
      ['lessThan', ['val']],
    ]);
  });
});

describe('texts the screens rely on', () => {
  it('names the built-in profile in every language', () => {
    const names = Object.fromEntries(localeCodes.map((code) => [code, tables[code].onboardConfig]));
    expect(names).toEqual({
      zh_CN: '板载配置',
      en_US: 'Onboard configuration',
      de_DE: 'Onboard-Konfiguration',
      es_ES: 'Configuración integrada',
      fr_FR: 'Configuration intégrée',
      ja_JP: 'オンボード設定',
      ko_KR: '온보드 구성',
      pl_PL: 'Konfiguracja pokładowa.',
      ru_RU: 'Встроеная конфигурация',
    });
  });

  it.each([
    ['zh_CN', '2.4GConnect', '2.4G连接'],
    ['en_US', '2.4GConnect', '2.4G'],
    ['zh_CN', '530', '宏'],
    ['en_US', '530', 'Macro'],
    ['zh_CN', 'findDevice', '当前发现 {{count}} 个设备'],
    ['en_US', 'findDevice', 'Found {{count}} devices'],
    ['zh_CN', '111_dpisubtract', 'DPI -'],
    ['en_US', 'jumpToTray', ' Jump to tray'],
    ['en_US', 'sureDelPre', 'Are you sure you want to delete "'],
    ['en_US', 'sureDelAfter', '"? It cannot be restored after deletion, please operate with caution.'],
  ] as const)('%s %s is %j', (code, key, text) => {
    expect(tables[code][key]).toBe(text);
  });

  it('leaves no Chinese text untranslated in the alphabetic languages', () => {
    const han = /\p{Script=Han}/u;
    for (const code of ['en_US', 'de_DE', 'es_ES', 'fr_FR', 'ko_KR', 'pl_PL', 'ru_RU'] as const) {
      for (const [key, text] of Object.entries(tables[code])) expect(han.test(text), `${code} ${key}`).toBe(false);
    }
  });
});
