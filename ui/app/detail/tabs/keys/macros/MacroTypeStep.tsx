'use client';

import { Box, Flex, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { MacroType } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { offeredMacroTypes } from './editing';
import { macroTypeIcons } from './MacroIcons';

/** The second creation step: one card per offered repeat type. */
export function MacroTypeStep({ onType }: { onType: (type: MacroType) => void }) {
  const { t } = useLanguage('');
  const { hasMacroType4 } = useDeviceFields('hasMacroType4');
  return (
    <Flex direction="column" align="center" justify="center" h="100%" gap="32px">
      <Text color="white" fontSize="22px" fontWeight="semibold">
        {t('selectMacroType')}
      </Text>
      <Flex gap="20px" wrap="wrap" justify="center">
        {offeredMacroTypes(hasMacroType4).map((entry) => {
          const Icon = macroTypeIcons[entry.value];
          return (
            <Box
              key={entry.value}
              data-testid={`macro-type-card-${entry.value}`}
              w="200px"
              p="20px"
              borderRadius="12px"
              border="1px solid #3a3d42"
              bg="#2b2d31"
              cursor="pointer"
              _hover={{ borderColor: '#FF5019' }}
              onClick={() => onType(entry.value)}
            >
              <Icon boxSize="36px" color="#FF5019" mb="12px" />
              <Text color="white" fontSize="16px" fontWeight="semibold" mb="6px">
                {t(entry.title)}
              </Text>
              <Text color="gray.400" fontSize="13px">
                {t(entry.description)}
              </Text>
            </Box>
          );
        })}
      </Flex>
    </Flex>
  );
}
