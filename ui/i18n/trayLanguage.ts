import { invokeHostCommand, isDesktopHost } from './hostBridge';

/**
 * Tells the desktop host the language so the tray's Quit entry follows it. Fire and forget:
 * the reply is not used and a failure is only logged. Outside the host nothing is sent.
 */
export function sendTrayLanguage(code: string, warningPrefix?: string): void {
  if (!isDesktopHost()) return;
  invokeHostCommand('update_tray_language', { lang: code }).catch((error: unknown) => {
    if (warningPrefix) console.warn(warningPrefix, error);
    else console.warn(error);
  });
}
