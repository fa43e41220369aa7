'use client';

import { IconButton, Menu, MenuButton, MenuItem, MenuList } from '@chakra-ui/react';
import { useLanguage } from '@/i18n';
import type { InsertKind } from './editing';
import { PlusIcon } from './MacroIcons';

const entries: ReadonlyArray<[InsertKind, string]> = [
  ['mouse', 'insertMouseButton'],
  ['keyboard', 'insertKeyboardKeys'],
  ['time', 'insertDelayTime'],
];

/** The plus button beside a tile: inserts a mouse button, a keyboard key or a delay. */
export function InsertActionMenu({ side, onInsert }: { side: 'before' | 'after'; onInsert: (kind: InsertKind) => void }) {
  const { t } = useLanguage('');
  return (
    <Menu isLazy placement="bottom">
      <MenuButton
        as={IconButton}
        data-testid={`insert-${side}`}
        aria-label={side}
        icon={<PlusIcon boxSize="10px" />}
        size="xs"
        minW="18px"
        h="18px"
        borderRadius="full"
        bg="#FF5019"
        color="white"
        _hover={{ bg: '#e0460f' }}
      />
      <MenuList zIndex={10} minW="140px" bg="#2b2d31" borderColor="#3a3d42">
        {entries.map(([kind, label]) => (
          <MenuItem key={kind} data-insert={kind} bg="#2b2d31" color="white" _hover={{ bg: 'rgba(55,65,81,.7)' }} onClick={() => onInsert(kind)}>
            {t(label)}
          </MenuItem>
        ))}
      </MenuList>
    </Menu>
  );
}
