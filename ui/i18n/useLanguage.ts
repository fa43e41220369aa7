'use client';

import { useCallback, useEffect, useState } from 'react';
import { useTranslation, type UseTranslationOptions } from 'react-i18next';
import { i18n } from './i18n';
import {
  normalizeLanguage,
  readStoredLanguage,
  setDocumentLang,
  writeStoredLanguage,
  type LanguageCode,
} from './languages';
import { sendTrayLanguage } from './trayLanguage';

/** Switches the shared instance, stores the code, marks the document and tells the host. */
function applyLanguage(lang: LanguageCode): void {
  // Asked again for the language it has, the instance would still tell every text on the page
  // to draw itself anew, once per component that mounts.
  if (i18n.language !== lang) i18n.changeLanguage(lang).catch(() => undefined);
  writeStoredLanguage(lang);
  setDocumentLang(lang);
  sendTrayLanguage(lang);
}

/**
 * Texts and the current language for one component. Each caller owns its `lang`, read from
 * storage when it is created; the translation instance underneath is shared by all of them.
 */
export function useLanguage(namespace?: string, options?: UseTranslationOptions<undefined>) {
  const { t, i18n: instance, ready } = useTranslation(namespace, options);
  const [lang, setLang] = useState<LanguageCode>(readStoredLanguage);

  useEffect(() => {
    applyLanguage(lang);
  }, [lang]);

  const changeLanguage = useCallback((code: string) => {
    const norm = normalizeLanguage(code);
    setLang(norm);
    i18n.changeLanguage(norm).catch(() => undefined);
    // The code goes out as the caller gave it; the apply step that follows stores the normalised one.
    writeStoredLanguage(code);
    setDocumentLang(code);
    sendTrayLanguage(code, 'Failed to update tray language:');
  }, []);

  return { t, i18n: instance, ready, lang, changeLanguage };
}
