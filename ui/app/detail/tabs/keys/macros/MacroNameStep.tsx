'use client';

import { useState } from 'react';
import { Flex, Input, Text } from '@chakra-ui/react';
import { MAX_MACRO_NAME_LENGTH } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { acceptNameInput } from './editing';

/** The first creation step: Enter takes a non-empty name. */
export function MacroNameStep({ onName }: { onName: (name: string) => void }) {
  const { t } = useLanguage('');
  const [text, setText] = useState('');
  return (
    <Flex direction="column" align="center" justify="center" h="100%" gap="12px">
      <Flex align="baseline" gap="8px">
        <Input
          data-testid="macro-name-input"
          autoFocus
          variant="flushed"
          w="420px"
          textAlign="center"
          fontSize="28px"
          h="56px"
          color="white"
          placeholder={t('macroName')}
          value={text}
          onChange={(event) => setText(acceptNameInput(event.target.value, text))}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && text.length > 0) onName(text);
          }}
        />
        <Text color="gray.400" fontSize="14px">
          {text.length}/{MAX_MACRO_NAME_LENGTH}
        </Text>
      </Flex>
      <Text color="gray.400" fontSize="14px">
        {t('pleaseEnter')}
      </Text>
    </Flex>
  );
}
