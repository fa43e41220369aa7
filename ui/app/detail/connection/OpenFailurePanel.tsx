'use client';

import { Box, Button, Flex, Text } from '@chakra-ui/react';
import type { OpenFailure, OpenFailureKind } from '@/device/context';
import { useLanguage } from '@/i18n';
import type { LocaleKey } from '@/locales/keys';
import { DeviceHeader } from '../frame/DeviceHeader';
import { navigateBack } from '../frame/navigateBack';
import { PAGE_BACKGROUND } from '../frame/pageBackground';

const reasonKeys: Record<OpenFailureKind, LocaleKey> = {
  noAccess: 'openFailNoAccess',
  gone: 'openFailGone',
  other: 'openFailOther',
};

/**
 * What the device page shows when it has no mouse to show: why (in the UI's language, with the
 * engine's or host's own words beneath, where it gave some) and the way back to the home page.
 * The header stays, so its back arrow works as on an open page.
 */
export function OpenFailurePanel({ failure }: { failure: OpenFailure }) {
  const { t } = useLanguage('');
  return (
    <Flex direction="column" minH="100vh" bg={PAGE_BACKGROUND} data-testid="open-failure-page">
      <Box position="sticky" top={0} h="60px" w="100%" boxShadow="sm" zIndex={2}>
        <DeviceHeader />
      </Box>
      <Flex flex="1" justify="center" align="center" p="2rem">
        <Flex direction="column" align="center" gap="1rem" maxW="720px" textAlign="center" role="alert" data-testid="open-failure" data-kind={failure.kind}>
          {/* eslint-disable-next-line @next/next/no-img-element */}
          <img src="/svgs/icon_error.svg" alt="" width={40} height={40} />
          <Text fontSize="20px" fontWeight="bold" color="white" data-testid="open-failure-title">
            {t('openFailTitle')}
          </Text>
          {failure.productName && (
            <Text fontSize="16px" color="gray.300" data-testid="open-failure-device">
              {failure.productName}
            </Text>
          )}
          <Text fontSize="16px" color="white" lineHeight="1.6" data-testid="open-failure-reason">
            {t(reasonKeys[failure.kind])}
          </Text>
          {failure.message && (
            <Box w="100%" textAlign="left" data-testid="open-failure-details">
              <Text fontSize="14px" color="gray.300" mb="0.25rem" data-testid="open-failure-details-label">
                {t('openFailDetails')}
              </Text>
              {/* The host's words carry the commands to type: selectable, and wrapped rather than cut. */}
              <Box as="pre" fontSize="13px" color="gray.100" bg="rgba(0,0,0,0.35)" borderRadius="8px" p="0.75rem" whiteSpace="pre-wrap" wordBreak="break-word" userSelect="text" fontFamily="inherit" data-testid="open-failure-message">
                {failure.message}
              </Box>
            </Box>
          )}
          <Button className="primary-btn" mt="0.5rem" onClick={() => void navigateBack()} data-testid="open-failure-back">
            {t('backToHome')}
          </Button>
        </Flex>
      </Flex>
    </Flex>
  );
}

export default OpenFailurePanel;
