import type { LocaleTable } from '../locales/keys';
import zh_CN from '../locales/zh_CN';
import { normalizeLanguage } from './languages';

export interface LocaleModule {
  default: Partial<LocaleTable>;
}

/*
 * One entry per shipped table. Chinese is the default and is bundled with the main script, so the
 * first render never shows bare keys; every other table is its own chunk, fetched when a language
 * first needs it.
 */
const catalogue: Record<string, () => Promise<LocaleModule>> = {
  './de_DE.json': () => import('../locales/de_DE'),
  './en_US.json': () => import('../locales/en_US'),
  './es_ES.json': () => import('../locales/es_ES'),
  './fr_FR.json': () => import('../locales/fr_FR'),
  './ja_JP.json': () => import('../locales/ja_JP'),
  './ko_KR.json': () => import('../locales/ko_KR'),
  './pl_PL.json': () => import('../locales/pl_PL'),
  './ru_RU.json': () => import('../locales/ru_RU'),
  './zh_CN.json': () => Promise.resolve({ default: zh_CN }),
};

// A table is fetched once per page: later requests, for whatever language or namespace, share
// the first promise, a failed one included, so a broken chunk is not fetched again.
const requested = new Map<string, Promise<LocaleModule>>();

export class ModuleNotFoundError extends Error {
  readonly code = 'MODULE_NOT_FOUND';
}

/** Loads one table module by its catalogue name ("./en_US.json"). */
export function localeLoader(name: string): Promise<LocaleModule> {
  if (!Object.prototype.hasOwnProperty.call(catalogue, name)) {
    return Promise.reject(new ModuleNotFoundError(`Cannot find module '${name}'`));
  }
  let pending = requested.get(name);
  if (!pending) {
    pending = catalogue[name]();
    requested.set(name, pending);
  }
  return pending;
}

localeLoader.keys = (): string[] => Object.keys(catalogue);

/**
 * The translation instance's resource back end. Namespaces share one table per language, and
 * every code but English ("en_US", "en") gets the Chinese table, "dev" (the fallback) included.
 */
export function loadLocaleTable(language: string, _namespace: string): Promise<LocaleModule> {
  return localeLoader(`./${normalizeLanguage(language)}.json`);
}
