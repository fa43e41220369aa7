'use client';

import { Box, Button, Flex, Image, Text, useToast } from '@chakra-ui/react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useDeviceFields } from '@/context';
import { assetBasePath } from '../../../../device/hid/naming';
import { useLanguage } from '../../../../i18n/useLanguage';
import { useContentAnimation } from '../../animation';
import { FirmwareAttempt } from './firmwareAttempt';
import { WIRED_MODE, compareFirmwareVersion, firmwareRow, initialFirmwareRow, resetRow, type SettingRow } from './firmwareChoice';
import { firmwareServer, firmwareServerRefused } from './firmwareServer';
import { FirmwareUpgradeDialog, type OtaProgress } from './FirmwareUpgradeDialog';
import { ResetDialog } from './ResetDialog';

const ACCENT = '#FF5019';
/** The interruption's toast outlives the tab (the page goes home); its id keeps a second one from stacking on it. */
const INTERRUPTED_TOAST = 'firmware-interrupted';

function Row({ row, onClick }: { row: SettingRow; onClick: () => void }) {
  const disabled = row.status === 'disable';
  return (
    <Flex h="100px" borderRadius="12px" bg="#211a31" px={6} align="center" justify="space-between" data-testid={`row-${row.key}`} data-status={row.status}>
      <Box>
        <Text fontSize="16px" fontWeight="bold" color="white" data-testid="row-name">
          {row.name}
        </Text>
        <Text fontSize="14px" color={row.highlight ? ACCENT : 'white'} opacity={disabled ? 0.5 : 1} data-testid="row-tips" data-highlight={row.highlight ? 'true' : 'false'}>
          {row.tips}
        </Text>
      </Box>
      <Button
        bg={ACCENT}
        color="white"
        fontFamily="'Microsoft YaHei', sans-serif"
        fontSize="13px"
        _hover={{ bg: '#ffa500' }}
        isDisabled={disabled}
        onClick={onClick}
        data-testid="row-button"
      >
        {row.btn}
      </Button>
    </Flex>
  );
}

/** The tab of firmware version and update, and factory reset. */
export function OtherSettingsTab({ active }: { active: boolean; title?: string }) {
  const { elementRef } = useContentAnimation(active);
  const { t, i18n } = useLanguage();
  const lang = i18n.language;
  const toast = useToast();
  const { connectedMouse, restoreFactorySettings, connectMode, deviceVersion, mouseDeviceInfoRef, mouseDeviceInfo, controller } = useDeviceFields(
    'connectedMouse', 'restoreFactorySettings', 'connectMode', 'deviceVersion', 'mouseDeviceInfoRef', 'mouseDeviceInfo', 'controller',
  );
  const wired = connectMode === WIRED_MODE;
  const tr = useCallback((key: string) => String(t(key)), [t]);

  const [server] = useState(firmwareServer);
  const [serverRefused] = useState(firmwareServerRefused);
  const [firmware, setFirmware] = useState<SettingRow>(() =>
    initialFirmwareRow({ wired, deviceVersion, mouseInfo: '', server, serverRefused }, tr),
  );
  const [imageUrl, setImageUrl] = useState<string | undefined>(undefined);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [isStarting, setStarting] = useState(false);
  const [isUpdating, setUpdating] = useState(false);
  const [progress, setProgress] = useState<OtaProgress>({ percent: 0, message: '' });
  const [resetOpen, setResetOpen] = useState(false);
  const attemptRef = useRef<FirmwareAttempt | null>(null);

  useEffect(() => {
    const mouseInfo = mouseDeviceInfoRef.current;
    if (!mouseInfo) {
      console.warn('mouseDeviceInfoRef.current is not available yet');
      return;
    }
    console.log('mouseDeviceInfoRef.current:', mouseInfo);
    const { row, url, needsUpdate } = firmwareRow({ wired, deviceVersion, mouseInfo, server, serverRefused }, tr);
    console.log('deviceVersion:', deviceVersion, 'newVersion:', '3.1.2', 'needsUpdate:', needsUpdate);
    setFirmware(row);
    setImageUrl(url);
  }, [mouseDeviceInfo, mouseDeviceInfoRef, deviceVersion, wired, server, serverRefused, tr, lang]);

  // An attempt still running when the tab goes (the page left) is ended, so the mouse is given
  // back; one that ends because the mouse went away still tells the user, wherever they are.
  useEffect(() => () => attemptRef.current?.cancel(), []);

  const endAttempt = () => {
    attemptRef.current = null;
    setStarting(false);
    setUpdating(false);
    setDialogOpen(false);
  };

  const onFirmwareButton = () => {
    if (firmware.status === 'disable') return;
    if (compareFirmwareVersion(deviceVersion, '3.1.2') === 0) {
      toast({ status: 'info', title: tr('firmwareVersion'), description: tr('upDateFirmware'), duration: 3000, isClosable: true, position: 'top' });
      return;
    }
    setDialogOpen(true);
  };

  const confirm = async () => {
    // A second confirm while the first is starting must not start a second run.
    if (attemptRef.current || !connectedMouse) return;
    setProgress({ percent: 0, message: '' });
    setStarting(true);
    const attempt = new FirmwareAttempt({
      onStart: () => {
        setStarting(false);
        setUpdating(true);
      },
      onProgress: (percent) => setProgress({ percent, message: `${Math.floor(percent)}%` }),
      onFinish: () => {
        endAttempt();
        toast({ status: 'success', title: tr('firmwareUpdateSuccess'), duration: 3000, isClosable: true, position: 'top' });
        // The tab shows the version the mouse now runs, and offers nothing more when no newer image exists.
        readVersionAgain();
      },
      onFail: () => {
        endAttempt();
        toast({ status: 'error', title: tr('firmwareUpdateFail'), duration: 5000, isClosable: true, position: 'top' });
        // A mouse may have taken the image although its verdict came too late.
        readVersionAgain();
      },
      onInterrupted: () => {
        endAttempt();
        if (!toast.isActive(INTERRUPTED_TOAST)) toast({ id: INTERRUPTED_TOAST, status: 'error', title: tr('firmwareUpdateInterrupted'), duration: 10_000, isClosable: true, position: 'top' });
      },
    });
    attemptRef.current = attempt;
    await attempt.start(connectedMouse.api.address, imageUrl);
  };

  const closeDialog = () => {
    if (isUpdating) return;
    attemptRef.current?.cancel();
    endAttempt();
  };

  /** Reads the version once the update has given the mouse back; a mouse that restarts is opened anew with its new version. */
  const readVersionAgain = () => {
    controller.readDeviceVersion().catch((error: unknown) => console.error('[readDeviceVersion]', error));
  };

  const restored = () => {
    toast({ status: 'success', title: tr('restoreFactorySetting'), description: tr('mouseReset'), duration: 3000, isClosable: true, position: 'top' });
    setResetOpen(false);
  };
  // A reset the mouse did not take says so and keeps the dialog open; one that lands late is
  // told then, as one taken at once.
  const restore = async () => {
    if (await restoreFactorySettings(connectedMouse, restored)) restored();
    else toast({ status: 'error', title: tr('settingNotTaken'), duration: 3000, isClosable: true, position: 'top' });
  };

  return (
    <Flex ref={elementRef} h="calc(100vh - 160px)" align="center" justify="center" data-testid="tab-content" data-view="other">
      <Image src={`${assetBasePath()}/products/mouse_q5v.png`} alt="" w="245px" h="450px" objectFit="contain" />
      <Flex direction="column" gap={4} ml="48px" w="560px" maxW="60%">
        <Row row={firmware} onClick={onFirmwareButton} />
        <Text fontSize="12px" color="whiteAlpha.700">
          {tr('upgradeTip')}
        </Text>
        <Row row={resetRow(tr)} onClick={() => setResetOpen(true)} />
      </Flex>
      <FirmwareUpgradeDialog
        isOpen={dialogOpen}
        onClose={closeDialog}
        onConfirm={confirm}
        isUpdating={isUpdating}
        isStarting={isStarting}
        updateProgress={progress}
        title={tr('upgrade')}
        confirmText={tr('confirmUpgrade')}
        cancelText={tr('cancel')}
        description={tr('upgradeConfirm')}
      />
      <ResetDialog isOpen={resetOpen} onClose={() => setResetOpen(false)} onRestore={restore} t={tr} />
    </Flex>
  );
}

export default OtherSettingsTab;
