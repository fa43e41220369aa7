import i18next from 'i18next';
import resourcesToBackend from 'i18next-resources-to-backend';
import { initReactI18next } from 'react-i18next';
import { loadLocaleTable } from './localeLoader';

/**
 * The page's one translation instance. No language is given at start: it initialises with the
 * fallback "dev" (the Chinese table) and each `useLanguage` switches it to the stored choice.
 * Interpolated values are not HTML-escaped here because React escapes them when rendering.
 */
export const i18n = i18next.createInstance();

void i18n
  .use(resourcesToBackend(loadLocaleTable))
  .use(initReactI18next)
  .init({ lng: undefined, interpolation: { escapeValue: false } });

export default i18n;

/** The instance's own translation function, for code outside React components. */
export const t: typeof i18n.t = ((...args: Parameters<typeof i18n.t>) => i18n.t(...args)) as typeof i18n.t;
