/** Which firmware image a mouse gets, and how the tab's firmware row reads. */

/** The image on the download server for each mouse-information string the mouse reports. */
export const FIRMWARE_IMAGES: Readonly<Record<string, string>> = {
  '20251225190600-Q417-3311': '/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot',
  '20251225190600-Q417-S205': '/f0a91/firmware/QB417_3074d_s205_ota_v3.1.2_01080911_mouse_J7-n.fot',
};

export const TARGET_FIRMWARE_VERSION = '3.1.2';
/** The version the tab starts from before the mouse-information string is known. */
export const INITIAL_TARGET_VERSION = '1.5.0';
export const WIRED_MODE = '有线连接';

/** 1 when `b` is newer than `a`, -1 when older, 0 when equal; parts compare as numbers, a missing one as 0. */
export function compareFirmwareVersion(a: string, b: string): -1 | 0 | 1 {
  const parts = (v: string) => String(v).split('.').map((p) => Number(p) || 0);
  const left = parts(a);
  const right = parts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const l = left[i] ?? 0;
    const r = right[i] ?? 0;
    if (r > l) return 1;
    if (r < l) return -1;
  }
  return 0;
}

/** The image's address for this mouse, or undefined when it has none or no server is set. */
export function firmwareImageUrl(mouseInfo: string, server: string | undefined): string | undefined {
  const path = Object.prototype.hasOwnProperty.call(FIRMWARE_IMAGES, mouseInfo) ? FIRMWARE_IMAGES[mouseInfo] : undefined;
  return server && path ? server + path : undefined;
}

export type RowStatus = 'normal' | 'disable';

export interface SettingRow {
  name: string;
  tips: string;
  btn: string;
  status: RowStatus;
  key: 'mouseVersion' | 'restoreFactorySetting';
  /** The tip announces a newer version (shown in the accent colour, in any language). */
  highlight?: boolean;
}

export interface FirmwareFacts {
  wired: boolean;
  deviceVersion: string;
  /** The mouse-information string; "" until the mouse has told it. */
  mouseInfo: string;
  server: string | undefined;
  /** An address was set, but it is not usable. */
  serverRefused?: boolean;
}

type T = (key: string) => string;

/** Without a server no image can be had: the tip says whether none is set or the one set is not usable. */
const noServerTip = (f: FirmwareFacts, t: T) => t(f.serverRefused ? 'firmwareServerUnusable' : 'noFirmwareServer');

/** The firmware row before the mouse-information string is known. */
export function initialFirmwareRow(f: FirmwareFacts, t: T): SettingRow {
  const latest = f.deviceVersion === INITIAL_TARGET_VERSION;
  return {
    key: 'mouseVersion',
    name: f.wired ? t('mouseFirmwareVersion') + f.deviceVersion : t('mouseFirmwareVersion'),
    // Without a server no image can be had, and the tip says so rather than "up to date".
    tips: !f.wired ? t('usbNotConnected') : f.server ? t('noNeedUpdate') : noServerTip(f, t),
    btn: !f.wired ? t('toBeConnected') : latest ? t('latest') : t('upgradeNow'),
    // Nothing is known yet of an image for this mouse, so nothing is offered.
    status: 'disable',
  };
}

/**
 * The firmware row once the mouse-information string is known. The upgrade is offered only
 * over the cable, with a server set, an image for this mouse, and that image newer. The row
 * claims "up to date" only when it knows: with no server, or no image for this mouse, it says
 * that instead, and its button (disabled) does not read "latest".
 */
export function firmwareRow(f: FirmwareFacts, t: T): { row: SettingRow; url: string | undefined; needsUpdate: boolean } {
  const url = firmwareImageUrl(f.mouseInfo, f.server);
  const newer = compareFirmwareVersion(f.deviceVersion, TARGET_FIRMWARE_VERSION) === 1;
  const needsUpdate = newer && url !== undefined;
  const known = url !== undefined;
  let tips = t('noNeedUpdate');
  if (!f.server) tips = noServerTip(f, t);
  else if (!known) tips = t('noFirmwareImage');
  else if (needsUpdate) tips = `${t('latestVersion')}：V${TARGET_FIRMWARE_VERSION}，${t('pleaseUpdate')}`;
  const row: SettingRow = {
    key: 'mouseVersion',
    name: t('mouseFirmwareVersion') + f.deviceVersion,
    tips,
    btn: !f.wired ? t('toBeConnected') : needsUpdate || !known ? t('upgradeNow') : t('latest'),
    status: f.wired && needsUpdate ? 'normal' : 'disable',
    highlight: needsUpdate,
  };
  return { row, url, needsUpdate };
}

export function resetRow(t: T): SettingRow {
  return { key: 'restoreFactorySetting', name: t('restoreFactorySetting'), tips: t('restoreFactoryTip'), btn: t('factoryRecovery'), status: 'normal' };
}
