import { describe, expect, it } from 'vitest';
import { compareFirmwareVersion, firmwareImageUrl, firmwareRow, initialFirmwareRow } from './firmwareChoice';
import { usableFirmwareServer } from './firmwareServer';

const zh: Record<string, string> = {
  mouseFirmwareVersion: '鼠标固件版本：',
  noNeedUpdate: '固件已为最新版本，无需更新',
  usbNotConnected: 'USB未连接（鼠标固件升级需USB线连接）',
  latest: '已最新',
  upgradeNow: '去升级',
  toBeConnected: '待连接',
  latestVersion: '检测到最新版本',
  pleaseUpdate: '请更新',
  noFirmwareServer: '未配置固件更新服务器，无法在线升级',
  noFirmwareImage: '暂无适用于此鼠标的固件，无法在线升级',
  firmwareServerUnusable: '固件更新服务器地址不可用，无法在线升级',
};
const en: Record<string, string> = {
  ...zh,
  latestVersion: 'Detected latest version',
  pleaseUpdate: 'Please update',
  upgradeNow: 'Upgrade',
  noFirmwareServer: 'No firmware update server is configured, so no online upgrade is offered',
};
const tZh = (k: string) => zh[k] ?? k;
const tEn = (k: string) => en[k] ?? k;
const SERVER = 'https://firmware.example';
const S3311 = '20251225190600-Q417-3311';

describe('compareFirmwareVersion', () => {
  it.each([
    ['3.1.1', '3.1.2', 1],
    ['3.1.2', '3.1.2', 0],
    ['12.0', '3.1.2', -1],
    ['3.1', '3.1.0', 0],
    ['3.x.1', '3.0.2', 1],
    ['1.0.1', '3.1.2', 1],
  ])('%s against %s gives %i', (a, b, expected) => {
    expect(compareFirmwareVersion(a, b)).toBe(expected);
  });
});

describe('the firmware row', () => {
  it.each([
    ['an older version over the cable', { wired: true, deviceVersion: '3.1.1', mouseInfo: S3311, server: SERVER }, tZh, 'zh_CN', { tips: '检测到最新版本：V3.1.2，请更新', btn: '去升级', status: 'normal', highlight: true }],
    ['the target version', { wired: true, deviceVersion: '3.1.2', mouseInfo: S3311, server: SERVER }, tZh, 'zh_CN', { tips: zh.noNeedUpdate, btn: '已最新', status: 'disable', highlight: false }],
    ['a version newer by numbers', { wired: true, deviceVersion: '12.0', mouseInfo: S3311, server: SERVER }, tZh, 'zh_CN', { tips: zh.noNeedUpdate, btn: '已最新', status: 'disable' }],
    ['the receiver', { wired: false, deviceVersion: '3.1.1', mouseInfo: S3311, server: SERVER }, tZh, 'zh_CN', { tips: '检测到最新版本：V3.1.2，请更新', btn: '待连接', status: 'disable' }],
    // Neither claims the firmware is the latest: the tip says what is missing, the button is not "latest".
    ['a mouse without an image', { wired: true, deviceVersion: '3.1.1', mouseInfo: 'other', server: SERVER }, tZh, 'zh_CN', { tips: zh.noFirmwareImage, btn: '去升级', status: 'disable', highlight: false }],
    ['a mouse without an image on the target version', { wired: true, deviceVersion: '3.1.2', mouseInfo: 'other', server: SERVER }, tZh, 'zh_CN', { tips: zh.noFirmwareImage, btn: '去升级', status: 'disable' }],
    ['no server set', { wired: true, deviceVersion: '3.1.1', mouseInfo: S3311, server: undefined }, tEn, 'en_US', { tips: 'No firmware update server is configured, so no online upgrade is offered', btn: 'Upgrade', status: 'disable' }],
    ['no server set, on the target version', { wired: true, deviceVersion: '3.1.2', mouseInfo: S3311, server: undefined }, tZh, 'zh_CN', { tips: zh.noFirmwareServer, btn: '去升级', status: 'disable' }],
    ['a server set that is not usable', { wired: true, deviceVersion: '3.1.1', mouseInfo: S3311, server: undefined, serverRefused: true }, tZh, 'zh_CN', { tips: zh.firmwareServerUnusable, btn: '去升级', status: 'disable' }],
    ['English, with an upgrade', { wired: true, deviceVersion: '3.1.1', mouseInfo: S3311, server: SERVER }, tEn, 'en_US', { tips: 'Detected latest version：V3.1.2，Please update', btn: 'Upgrade', status: 'normal', highlight: true }],
  ])('for %s', (_name, facts, t, _lang, expected) => {
    const { row } = firmwareRow(facts, t);
    expect(row).toMatchObject({ name: '鼠标固件版本：' + facts.deviceVersion, ...expected });
  });

  it('offers nothing before the mouse-information string is known', () => {
    expect(initialFirmwareRow({ wired: true, deviceVersion: '3.1.1', mouseInfo: '', server: SERVER }, tZh)).toMatchObject({ btn: '去升级', status: 'disable' });
    expect(initialFirmwareRow({ wired: false, deviceVersion: '3.1.1', mouseInfo: '', server: SERVER }, tZh)).toMatchObject({ name: '鼠标固件版本：', tips: zh.usbNotConnected, btn: '待连接' });
    expect(initialFirmwareRow({ wired: true, deviceVersion: '3.1.1', mouseInfo: '', server: undefined }, tZh)).toMatchObject({ tips: zh.noFirmwareServer, status: 'disable' });
  });

  it('builds the image address from the server and the table, and none for other strings', () => {
    expect(firmwareImageUrl(S3311, SERVER)).toBe(SERVER + '/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot');
    expect(firmwareImageUrl('20251225190600-Q417-S205', SERVER)).toMatch(/s205_ota_v3\.1\.2_01080911_mouse_J7-n\.fot$/);
    expect(firmwareImageUrl('toString', SERVER)).toBeUndefined();
    expect(firmwareImageUrl(S3311, undefined)).toBeUndefined();
  });
});

describe('the firmware server setting', () => {
  it.each([
    ['https://firmware.example', 'https://firmware.example'],
    ['https://firmware.example/base/', 'https://firmware.example/base'],
    ['http://127.0.0.1:8765', 'http://127.0.0.1:8765'],
    ['http://localhost:9000/', 'http://localhost:9000'],
    ['http://[::1]:9000', 'http://[::1]:9000'],
    ['http://firmware.example', undefined],
    ['http://127.0.0.1.example.com', undefined],
    ['ftp://firmware.example', undefined],
    ['javascript:alert(1)', undefined],
    ['https://firmware.example/?a=1', undefined],
    ['https://firmware.example/#top', undefined],
    ['https://firmware.example:99999', undefined],
    ['firmware.example', undefined],
    ['https://user:pw@firmware.example', undefined],
    ['', undefined],
    [42, undefined],
  ])('%s is used as %s', (value, expected) => {
    expect(usableFirmwareServer(value)).toBe(expected);
  });
});
