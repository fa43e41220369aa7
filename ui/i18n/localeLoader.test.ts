import { describe, expect, it } from 'vitest';
import en_US from '../locales/en_US';
import ja_JP from '../locales/ja_JP';
import zh_CN from '../locales/zh_CN';
import { loadLocaleTable, localeLoader } from './localeLoader';

describe('localeLoader', () => {
  it('lists the nine tables in catalogue order', () => {
    expect(localeLoader.keys()).toEqual([
      './de_DE.json',
      './en_US.json',
      './es_ES.json',
      './fr_FR.json',
      './ja_JP.json',
      './ko_KR.json',
      './pl_PL.json',
      './ru_RU.json',
      './zh_CN.json',
    ]);
  });

  it('gives each table as the default member of its module', async () => {
    expect((await localeLoader('./zh_CN.json')).default).toBe(zh_CN);
    expect((await localeLoader('./ja_JP.json')).default).toBe(ja_JP);
  });

  it.each(['./it_IT.json', 'en_US', './en_US', '../keys', './constructor', './__proto__'])(
    'refuses %s like a missing module',
    async (name) => {
      await expect(localeLoader(name)).rejects.toMatchObject({
        message: `Cannot find module '${name}'`,
        code: 'MODULE_NOT_FOUND',
      });
    },
  );

  it('loads a table once however often it is asked for', () => {
    expect(localeLoader('./en_US.json')).toBe(localeLoader('./en_US.json'));
  });
});

describe('loadLocaleTable', () => {
  it.each([
    ['en_US', en_US],
    ['en', en_US],
    ['zh_CN', zh_CN],
    ['zh', zh_CN],
    ['dev', zh_CN],
    ['ja_JP', zh_CN],
  ])('%s reads its table whatever the namespace', async (language, table) => {
    for (const namespace of ['translation', 'common']) {
      expect((await loadLocaleTable(language, namespace)).default).toBe(table);
    }
  });
});
