export { i18n, t } from './i18n';
export { useLanguage } from './useLanguage';
export { LanguageMenu } from './LanguageMenu';
export { localeLoader, loadLocaleTable } from './localeLoader';
export { normalizeLanguage, documentLangFor, LANGUAGE_STORAGE_KEY, type LanguageCode } from './languages';
export { isDesktopHost, invokeHostCommand } from './hostBridge';
export type { TFunction } from 'i18next';
