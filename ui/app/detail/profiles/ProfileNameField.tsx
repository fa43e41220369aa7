'use client';

import { Box, Input, InputGroup, InputRightElement, Text } from '@chakra-ui/react';
import { PROFILE_NAME_MAX_LENGTH, type ProfileNameProblem } from '@/device/profiles';
import { useLanguage } from '@/i18n';

/** Shown for names with forbidden characters, the same in every language. */
export const FORBIDDEN_CHARACTERS_TEXT = '配置名称不能包含特殊字符';

/** The message under the field for a problem; the duplicate message differs between the dialogs. */
export function nameProblemMessage(problem: ProfileNameProblem, t: (key: string) => string, duplicateKey: 'haveSameName' | 'isHave'): string {
  switch (problem) {
    case 'empty':
      return t('lengthNotAllowEmpty');
    case 'length':
      return t('lengthLimit');
    case 'characters':
      return FORBIDDEN_CHARACTERS_TEXT;
    case 'duplicate':
      return t(duplicateKey);
  }
}

/** A profile name field with its length counter and the message of the first failing check. */
export function ProfileNameField({
  value,
  message,
  onChange,
  onEnter,
}: {
  value: string;
  message: string | null;
  onChange: (value: string) => void;
  onEnter?: () => void;
}) {
  const { t } = useLanguage('');
  return (
    <Box>
      <InputGroup>
        <Input
          autoFocus
          value={value}
          maxLength={PROFILE_NAME_MAX_LENGTH}
          placeholder={t('enterConfigName')}
          isInvalid={message !== null}
          focusBorderColor="#FF5019"
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') onEnter?.();
          }}
          pr="4rem"
          data-testid="profile-name-input"
        />
        <InputRightElement w="4rem">
          <Text fontSize="sm" color={message !== null ? '#E53E3E' : 'gray.400'} data-testid="profile-name-counter">
            {value.length}/{PROFILE_NAME_MAX_LENGTH}
          </Text>
        </InputRightElement>
      </InputGroup>
      <Text minH="1.5em" mt="4px" fontSize="sm" color="#E53E3E" data-testid="profile-name-message">
        {message ?? ''}
      </Text>
    </Box>
  );
}
