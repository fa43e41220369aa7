// The program's device chooser: the shell's GTK list dialog, found by its title in either of the
// host's languages (it speaks the page's language, Chinese until the page says otherwise).
import * as x11 from './x11.mjs';

export const CHOOSER_TITLES = {
  zh_CN: { select: '选择要连接的 HID 设备', none: '未找到兼容的 HID 设备' },
  en_US: { select: 'Select a HID device to connect', none: 'No compatible HID device found' },
};
// Button labels as a screen reader reads them (the Alt-key mark dropped).
export const CHOOSER_BUTTONS = { zh_CN: ['取消(C)', '确定(O)'], en_US: ['Cancel', 'OK'] };

const titles = (kinds) => Object.values(CHOOSER_TITLES).flatMap((t) => kinds.map((k) => t[k])).join('|');
/** xdotool name patterns: the chooser with devices to choose from, and the chooser in any state. */
export const SELECT_TITLE = titles(['select']);
export const ANY_TITLE = titles(['select', 'none']);

/** Presses OK (Alt+O in both languages) on the chooser; the first row is selected. */
export async function acceptChooser() {
  const id = await x11.waitForWindow({ name: SELECT_TITLE });
  await x11.activateWindow(id).catch(() => {});
  await x11.sendKey(id, 'alt+o');
}

/** Cancels the chooser (Escape). */
export async function cancelChooser() {
  const id = await x11.waitForWindow({ name: ANY_TITLE });
  await x11.activateWindow(id).catch(() => {});
  await x11.sendKey(id, 'Escape');
}
