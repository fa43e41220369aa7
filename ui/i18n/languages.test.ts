import { describe, expect, it } from 'vitest';
import { documentLangFor, normalizeLanguage } from './languages';

describe('normalizeLanguage', () => {
  it.each([
    ['zh', 'zh_CN'],
    ['en', 'en_US'],
    ['zh_CN', 'zh_CN'],
    ['en_US', 'en_US'],
    ['de_DE', 'zh_CN'],
    ['ja_JP', 'zh_CN'],
    ['EN', 'zh_CN'],
    ['en-US', 'zh_CN'],
    ['', 'zh_CN'],
    [null, 'zh_CN'],
    [undefined, 'zh_CN'],
    ['constructor', 'zh_CN'],
    ['__proto__', 'zh_CN'],
  ])('%s gives %s', (code, expected) => {
    expect(normalizeLanguage(code)).toBe(expected);
  });
});

describe('documentLangFor', () => {
  it.each([
    ['zh_CN', 'zh'],
    ['zh', 'zh'],
    ['en_US', 'en'],
    ['en', 'en'],
    ['de_DE', 'en'],
  ])('%s marks the document %s', (code, expected) => {
    expect(documentLangFor(code)).toBe(expected);
  });
});
