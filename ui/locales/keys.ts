// The keys of the UI's texts. Screens, the key data and the built-in profile name their
// texts by these keys; every table lists its members in this order, so the tables line
// up with each other and with this list.
export const localeKeys = [
  '52', '53', '60', '91', '102', '104', '105', '106', '107', '108', '109', '126', '127', '128',
  '129', '130', '131', '132', '133', '134', '135', '136', '137', '138', '139', '140', '141',
  '142', '143', '202', '210', '211', '501', '502', '503', '505', '506', '510', '511', '512',
  '513', '514', '521', '525', '526', '530', '531', '532', '533', '534', '535', '536', '537',
  '538', '616', '617', '618', '650', '651', '10_name', '12_tip', '13_tip', '51_set', '55_key',
  '101_mouse', '110_dpi', '111_dpiadd', '111_dpisubtract', '123_disable', '124_media',
  '500_custom', '520_stop', 'addDevice', 'operationing', 'findDevice', 'shooting',
  'highPrecision', 'addDpiTitle', 'dpiPlaceholder', 'customColor', 'hexValue', 'colorPreview',
  'confirm', 'loading', 'myEquipment', 'instructionsBtn', 'instructions', 'createSuccess',
  'createConfig', 'createConfigName', 'createConfigTip', 'enterConfigName', 'import',
  'importFail', 'importSuccess', 'failTypeError', 'maxLimit', 'onboardConfig', 'noAllowDel',
  'errorType', 'notApplicable', 'parsingFailure', 'isHave', 'lengthLimit', 'haveSameName',
  'lengthNotAllowEmpty', 'sureDelPre', 'sureDelAfter', 'leftBtnNoChange', 'DPIBtnNoChange',
  'rename', 'export', 'delete', 'deleteSuccess', 'succeededRename', 'delConfigFile',
  'keySetting', 'dpiSetting', 'dpiLevel', 'performanceSetting', 'otherSetting', 'charging',
  'wiredConnect', '2.4GConnect', 'sufficientCharge', 'restAllDefault', 'tips',
  'restAllDefaultComfirm', 'comingSoon', 'systemKey', 'keyboardKey', 'order', 'recordMacro',
  'insertMouseButton', 'insertKeyboardKeys', 'insertDelayTime', 'fireKey', 'systemAssignTip',
  'keyAssignTip', 'orderAssignTip', 'macroAssignTip', 'fireKeyTip1', 'fireKeyTip2',
  'fireKeyText1', 'fireKeyText2', 'fireKeyText3', 'fireKeyBtn', 'fireKeySelectFirst',
  'fireKeyNotLeftBtn', 'fireKeyConfigSuccess', 'fireKeyConfigFail', 'mouse', 'leftButton',
  'rightButton', 'middleButton', 'forward', 'backward', 'scrollUp', 'restoreDefault', 'haveSet',
  'scrollDown', 'cut', 'copy', 'paste', 'multimedia', 'playPause', 'mute', 'stopPlaying',
  'previousTrack', 'nextTrack', 'volumeUp', 'volumeDown', 'system', 'screenBrightnessUp',
  'screenBrightnessDown', 'browserHomePage', 'browserRefresh', 'browserStop', 'browserForward',
  'browserBackward', 'browserFavorite', 'browserSearch', 'calculator', 'myComputer', 'mailbox',
  'keyboard', 'edit', 'zoomOut', 'restore', 'zoomIn', 'resetting', 'selectAll', 'new', 'undo',
  'open', 'newItem', 'closeItem', 'navigation', 'retreat', 'forwardLead', 'windows', 'taskbar',
  'hideShowDesktop', 'openNarrator', 'cycleTaskbarApps', 'actionCenter', 'fileExplorer',
  'windowsSettingsCenter', 'lockScreen', 'projectToOtherDevices', 'jumpToTray',
  'launchXboxGameBar', 'run', 'search', 'displaySettings', 'easyMenu', 'emojiPanel',
  'magnifier', 'efficiency', 'taskManager', 'startMenu', 'appSwitcher', 'endApp',
  'switchToNextApp', 'other', 'forbidden', 'dpi', 'dpiSwitch', 'newMacro', 'restDefaultSetting',
  'currentDpi', 'slow', 'fast', 'dpiTips', 'rippleControl', 'rippleControlTip', 'motionSyncTip',
  'sleepSetting', 'sleepTip', 'minute', 'neverSleep', 'pollingRateSetting', 'pollingTip',
  'keyDebounceTime', 'keyDebounceTimeTip', 'milliseconds', 'lODSilentHeight',
  'lODSilentHeightTip', 'wakeUp', 'wakeUpTip', 'moveWakeUp', 'clickWakeUp', 'sensorSetting',
  'lineCorrection', 'lineCorrectionTip', 'modeSetting', 'esportsMode', 'esportsModeTip',
  'rollerDirection', 'rollerDirectionTip', 'forwardDirection', 'reverseDirection',
  'mouseFirmwareVersion', 'usbNotConnected', 'lightSetting', 'lightSettingTip', 'moveLight',
  'moveLightTip', 'upMoveLight', 'downMoveLight', 'wave', 'neonLight', 'touringFlash',
  'yoyoBall', 'unidirectionalFlashing', 'circularBreathing', 'turnOffTheLight', 'noNeedUpdate',
  'latest', 'upgradeNow', 'toBeConnected', 'receiverFirmwareVersion', 'latestVersion',
  'pleaseUpdate', '2.4gNotConnected', 'restoreFactorySetting', 'restoreFactoryTip',
  'factoryRecovery', 'firmwareVersion', 'upDateFirmware', 'mouseReset', 'resetConfirm', 'ok',
  'macroName', 'pleaseEnter', 'selectMacroType', 'cycleWhileHolding', 'cycleWhileHoldingTip',
  'loopOtherKeysPressed', 'loopOtherKeysPressedTip', 'loopSameKeysPressed',
  'loopSameKeysPressedTip', 'cyclicRepetition', 'onceMacro', 'save', 'reset', 'saveExit',
  'directExit', 'cancel', 'exitMacro', 'createType', 'standardDelay', 'startRecording',
  'stopRecording', 'continueRecording', 'isSave', 'saveSuccess', 'saveFail', 'resetMarco',
  'haveReset', 'lessThan', 'firmwareUpdateSuccess', 'firmwareUpdateFail', 'upgrade',
  'confirmUpgrade', 'upgradeConfirm', 'upgradeTip', 'exportSuccess', 'exportFail',
  'settingNotTaken', 'keySetFail', 'macroSaveFail', 'noFirmwareServer', 'noFirmwareImage',
  'firmwareUpdateInterrupted', 'macroDelayTooLong', 'macroDeleteFail',
  // A change told as not taken that the mouse took late.
  'settingTakenLate',
  // A firmware server address the host refused.
  'firmwareServerUnusable',
  // The device page when its mouse cannot be opened.
  'openFailTitle', 'openFailNoAccess', 'openFailGone', 'openFailOther', 'openFailDetails',
  'backToHome',
] as const;

export type LocaleKey = (typeof localeKeys)[number];

// English has no row of its own for these; the lookup falls back to the Chinese text
// ("DPI -"), which reads the same in English.
export const keysMissingFromEnglish = ['111_dpiadd', '111_dpisubtract'] as const;

// The seven tables that ship but are never selected carry an older, smaller key set:
// they predate these screens' texts and the profile export.
export const keysMissingFromOtherLanguages = [
  '111_dpiadd', '111_dpisubtract', 'addDevice', 'operationing', 'findDevice', 'shooting',
  'highPrecision', 'addDpiTitle', 'dpiPlaceholder', 'customColor', 'hexValue', 'colorPreview',
  'confirm', 'loading', 'DPIBtnNoChange', 'insertMouseButton', 'insertKeyboardKeys',
  'insertDelayTime', 'fireKey', 'fireKeyTip1', 'fireKeyTip2', 'fireKeyText1', 'fireKeyText2',
  'fireKeyText3', 'fireKeyBtn', 'fireKeySelectFirst', 'fireKeyNotLeftBtn',
  'fireKeyConfigSuccess', 'fireKeyConfigFail', 'wakeUp', 'wakeUpTip', 'moveWakeUp',
  'clickWakeUp', 'lightSetting', 'lightSettingTip', 'moveLight', 'moveLightTip', 'upMoveLight',
  'downMoveLight', 'wave', 'neonLight', 'touringFlash', 'yoyoBall', 'unidirectionalFlashing',
  'circularBreathing', 'turnOffTheLight', 'firmwareUpdateSuccess', 'firmwareUpdateFail',
  'upgrade', 'confirmUpgrade', 'upgradeConfirm', 'upgradeTip',
  'exportSuccess', 'exportFail', 'settingNotTaken', 'keySetFail', 'macroSaveFail',
  'noFirmwareServer', 'noFirmwareImage', 'firmwareUpdateInterrupted',
  'macroDelayTooLong', 'macroDeleteFail',
  'settingTakenLate',
  // A firmware server address the host refused.
  'firmwareServerUnusable',
  'openFailTitle', 'openFailNoAccess', 'openFailGone', 'openFailOther', 'openFailDetails',
  'backToHome',
] as const;

export type EnglishLocaleKey = Exclude<LocaleKey, (typeof keysMissingFromEnglish)[number]>;
export type OtherLanguageLocaleKey = Exclude<
  LocaleKey,
  (typeof keysMissingFromOtherLanguages)[number]
>;

// A table maps each of its keys to a non-empty text; no nesting, no plural forms.
// The default is the full key set, which the Chinese table holds.
export type LocaleTable<K extends LocaleKey = LocaleKey> = Record<K, string>;
export type EnglishLocaleTable = LocaleTable<EnglishLocaleKey>;
export type OtherLanguageLocaleTable = LocaleTable<OtherLanguageLocaleKey>;

// One module per code, named after it.
export const localeCodes = [
  'de_DE', 'en_US', 'es_ES', 'fr_FR', 'ja_JP', 'ko_KR', 'pl_PL', 'ru_RU', 'zh_CN',
] as const;

export type LocaleCode = (typeof localeCodes)[number];

export const otherLanguageCodes = ['de_DE', 'es_ES', 'fr_FR', 'ja_JP', 'ko_KR', 'pl_PL', 'ru_RU'] as const;

/** The keys a table holds, in table order. */
export function keysOfTable(code: LocaleCode): readonly LocaleKey[] {
  const missing: readonly string[] =
    code === 'zh_CN' ? [] : code === 'en_US' ? keysMissingFromEnglish : keysMissingFromOtherLanguages;
  return localeKeys.filter((key) => !missing.includes(key));
}
