'use client';

import { Box, Flex, Text } from '@chakra-ui/react';
import { useLanguage } from '@/i18n';
import { useHeaderAnimation } from '../animation';
import { navigateBack } from './navigateBack';
import { PAGE_BACKGROUND } from './pageBackground';

export function DeviceHeader() {
  const { t } = useLanguage('');
  const headerRef = useHeaderAnimation<HTMLElement>();
  return (
    <Box as="header" ref={headerRef} h="60px" bg={PAGE_BACKGROUND} borderBottom="1px solid #aaaaaa" data-testid="device-header">
      <Flex h="100%" justify="space-between" align="center" px="1.5rem">
        <Flex align="center" gap="0.5rem" cursor="pointer" onClick={() => void navigateBack()} data-testid="back">
          {/* eslint-disable-next-line @next/next/no-img-element */}
          <img src="/svgs/arrow-left.svg" alt="back" />
          <Text fontSize="16px" fontWeight="bold" color="white">
            {t('myEquipment')}
          </Text>
        </Flex>
        {/* eslint-disable-next-line @next/next/no-img-element */}
        <img src="/logo.png" alt="logo" style={{ width: 90 }} />
      </Flex>
    </Box>
  );
}

export default DeviceHeader;
