'use client';

import { useState } from 'react';
import { Flex, IconButton, Input, Text } from '@chakra-ui/react';
import { MAX_MACRO_NAME_LENGTH } from '@/device/macros/macro';
import { acceptNameInput, confirmedName } from './editing';
import { CheckIcon, CloseIcon, EditIcon } from './MacroIcons';

export interface MacroNameEditorProps {
  name: string;
  onChange: (name: string) => void;
  disabled: boolean;
  visible: boolean;
}

/** The overlay header's name with its inline rename. */
export function MacroNameEditor({ name, onChange, disabled, visible }: MacroNameEditorProps) {
  const [field, setField] = useState<string | undefined>(undefined);
  const confirm = () => {
    onChange(confirmedName(field ?? ''));
    setField(undefined);
  };
  return (
    <Flex align="center" gap="8px" visibility={visible ? 'visible' : 'hidden'} data-testid="macro-name-editor" color="white">
      {field === undefined ? (
        <>
          <Text fontSize="18px" fontWeight="semibold" data-testid="macro-name">
            {name}
          </Text>
          <Text fontSize="12px" color="gray.400">
            {name.length}/{MAX_MACRO_NAME_LENGTH}
          </Text>
          {!disabled && (
            <IconButton
              data-testid="macro-rename"
              aria-label="rename"
              size="sm"
              variant="ghost"
              color="white"
              icon={<EditIcon />}
              onClick={() => setField(name)}
            />
          )}
        </>
      ) : (
        <>
          <Input
            data-testid="macro-rename-input"
            autoFocus
            size="sm"
            w="220px"
            placeholder="为宏命名"
            value={field}
            onFocus={(event) => event.target.select()}
            onChange={(event) => setField(acceptNameInput(event.target.value, field))}
            onKeyDown={(event) => {
              if (event.key === 'Enter') confirm();
              if (event.key === 'Escape') setField(undefined);
            }}
          />
          <Text fontSize="12px" color="gray.400">
            {field.length}/{MAX_MACRO_NAME_LENGTH}
          </Text>
          <IconButton aria-label="cancel" size="sm" variant="ghost" color="white" icon={<CloseIcon />} onClick={() => setField(undefined)} />
          <IconButton data-testid="macro-rename-confirm" aria-label="confirm" size="sm" variant="ghost" color="white" icon={<CheckIcon />} onClick={confirm} />
        </>
      )}
    </Flex>
  );
}
