'use client';

import { Box, Flex, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { CONNECT_MODE_CABLE } from '@/device/commands/types';
import { useLanguage } from '@/i18n';

/** Until the mode is read the context holds neither text, so the badge shows the receiver. */
export function ModeBadge({ mode }: { mode: string }) {
  const { t } = useLanguage('');
  const wired = mode === CONNECT_MODE_CABLE;
  return (
    <Flex align="center" gap="0.5rem" data-testid="mode-badge" data-mode={wired ? 'wired' : '2.4g'}>
      {/* eslint-disable-next-line @next/next/no-img-element */}
      <img
        src={wired ? '/svgs/mode_usb.svg' : '/svgs/mode_dongle.svg'}
        alt="USB connection mode"
        style={{ width: 24, height: 24 }}
      />
      <Text fontSize="sm" fontWeight="medium" color="white">
        {wired ? t('wiredConnect') : t('2.4GConnect')}
      </Text>
    </Flex>
  );
}

/** A place for the battery level; it shows nothing yet. */
// eslint-disable-next-line @typescript-eslint/no-unused-vars
export function BatteryBadge(_props: { value: number; charge_flag: number; mode: string }) {
  return <Box data-testid="battery-badge" />;
}

export function StatusBadges() {
  const { battery, chargeFlag, connectMode } = useDeviceFields('battery', 'chargeFlag', 'connectMode');
  return (
    <Flex gap="1rem" align="center">
      <BatteryBadge value={battery} charge_flag={chargeFlag} mode={connectMode} />
      <ModeBadge mode={connectMode} />
    </Flex>
  );
}

export default StatusBadges;
