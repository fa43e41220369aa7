/** The two languages the UI produces; "zh" and "en" are accepted on the way in. */
export type LanguageCode = 'zh_CN' | 'en_US';

export const DEFAULT_LANGUAGE: LanguageCode = 'zh_CN';

/** Local-storage key of the chosen language; it survives a restart of the program. */
export const LANGUAGE_STORAGE_KEY = 'language';

const normalized: Record<string, LanguageCode> = {
  zh: 'zh_CN',
  en: 'en_US',
  zh_CN: 'zh_CN',
  en_US: 'en_US',
};

/** Maps a stored or requested code to one the UI shows; anything unknown means Chinese. */
export function normalizeLanguage(code: string | null | undefined): LanguageCode {
  return (code && Object.prototype.hasOwnProperty.call(normalized, code) && normalized[code]) || DEFAULT_LANGUAGE;
}

/** The value for the document's `lang` attribute; it follows the code as given, not normalised. */
export function documentLangFor(code: string): 'zh' | 'en' {
  return code === 'zh_CN' || code === 'zh' ? 'zh' : 'en';
}

/** Reads the stored choice; absent, empty or unreadable storage means the default. */
export function readStoredLanguage(): LanguageCode {
  if (typeof window === 'undefined') return DEFAULT_LANGUAGE;
  try {
    return normalizeLanguage(window.localStorage.getItem(LANGUAGE_STORAGE_KEY));
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

export function writeStoredLanguage(code: string): void {
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch {
    // Storage may be full or disabled; the choice then lasts for this page only.
  }
}

export function setDocumentLang(code: string): void {
  document.documentElement.setAttribute('lang', documentLangFor(code));
}
