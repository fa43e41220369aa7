import { beforeAll, describe, expect, it } from 'vitest';
import en_US from '../locales/en_US';
import zh_CN from '../locales/zh_CN';
import { i18n, t } from './i18n';

describe('the translation instance', () => {
  beforeAll(async () => {
    await i18n.changeLanguage('zh_CN');
  });

  it('in Chinese answers from the Chinese table and shows unknown keys as they are', async () => {
    await i18n.changeLanguage('zh_CN');
    expect(t('addDevice')).toBe(zh_CN.addDevice);
    expect(t('2.4GConnect')).toBe('2.4G连接');
    expect(t('findDevice', { count: 3 })).toBe('当前发现 3 个设备');
    expect(t('findDevice', { count: 0 })).toBe('当前发现 0 个设备');
    expect(t('板载配置 (1)')).toBe('板载配置 (1)');
    expect(t('Ctrl + C')).toBe('Ctrl + C');
    expect(t('noSuchKey')).toBe('noSuchKey');
  });

  it('in English answers from the English table, then from the Chinese one', async () => {
    await i18n.changeLanguage('en_US');
    expect(t('addDevice')).toBe(en_US.addDevice);
    expect(t('2.4GConnect')).toBe('2.4G');
    expect(t('findDevice', { count: 3 })).toBe('Found 3 devices');
    // A count of 0 also tries a "_zero" form first; no table has one, so the plain text answers.
    expect(t('findDevice', { count: 0 })).toBe('Found 0 devices');
    expect(t('111_dpisubtract')).toBe('DPI -');
    expect(t('111_dpiadd')).toBe(zh_CN['111_dpiadd']);
    expect(t('noSuchKey')).toBe('noSuchKey');
  });

  it('does not HTML-escape inserted values; React escapes them when it renders', async () => {
    await i18n.changeLanguage('en_US');
    expect(t('findDevice', { count: '<b>&' })).toBe('Found <b>& devices');
  });

  it('gives every namespace of a language the same table', async () => {
    await i18n.loadNamespaces('common');
    await i18n.changeLanguage('zh_CN');
    expect(i18n.t('keySetting', { ns: 'common' })).toBe(zh_CN.keySetting);
  });
});
