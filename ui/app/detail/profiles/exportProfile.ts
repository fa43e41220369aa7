/**
 * Writes an exported profile: inside the desktop host through its save dialog and text-file
 * write, in a plain browser as a download.
 */
import { saveAs } from 'file-saver';
import { invokeHostCommand, isDesktopHost } from '@/i18n';

const JSON_FILTER = { name: 'JSON 文件', extensions: ['json'] };

/** The host's save dialog: the chosen path, or null when the user cancelled. */
export async function hostSaveDialog(fileName: string): Promise<string | null> {
  const picked = await invokeHostCommand('plugin:dialog|save', { options: { defaultPath: fileName, filters: [JSON_FILTER] } });
  if (picked === null || picked === undefined) return null;
  if (typeof picked !== 'string') throw new Error('the save dialog answered with no path');
  return picked;
}

/** The host's text-file write of a path picked in its save dialog. */
export async function hostWriteTextFile(path: string, text: string): Promise<void> {
  await invokeHostCommand('plugin:fs|write_text_file', { path, data: text });
}

export type ExportOutcome =
  | { kind: 'written'; path: string }
  | { kind: 'cancelled' }
  | { kind: 'failed'; error: unknown }
  | { kind: 'downloaded' };

export async function saveProfileFile(fileName: string, text: string): Promise<ExportOutcome> {
  if (!isDesktopHost()) {
    saveAs(new Blob([text], { type: 'application/json' }), fileName);
    return { kind: 'downloaded' };
  }
  try {
    const path = await hostSaveDialog(fileName);
    if (path === null) return { kind: 'cancelled' };
    await hostWriteTextFile(path, text);
    return { kind: 'written', path };
  } catch (error) {
    return { kind: 'failed', error };
  }
}
