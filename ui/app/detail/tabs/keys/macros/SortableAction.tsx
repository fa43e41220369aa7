'use client';

import { Box, Flex, IconButton } from '@chakra-ui/react';
import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { MacroActionType, type MacroAction } from '@/device/macros/macro';
import { DelayActionTile, KeyActionTile, MouseActionTile } from './ActionTiles';
import type { InsertKind } from './editing';
import { InsertActionMenu } from './InsertActionMenu';
import { CloseIcon } from './MacroIcons';

export interface SortableActionProps {
  action: MacroAction;
  hovered: boolean;
  disabled: boolean;
  onHover: () => void;
  onChange: (action: MacroAction) => void;
  onInsert: (side: 'before' | 'after', kind: InsertKind) => void;
  onRemove: () => void;
}

/** One tile of the strip: draggable, with insert menus on both sides and a remove button. */
export function SortableAction({ action, hovered, disabled, onHover, onChange, onInsert, onRemove }: SortableActionProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: action.id, disabled });
  const Tile = action.type === MacroActionType.Key ? KeyActionTile : action.type === MacroActionType.Mouse ? MouseActionTile : DelayActionTile;
  const tools = hovered && !disabled && !isDragging;
  return (
    <Flex
      ref={setNodeRef}
      data-testid="sortable-action"
      align="center"
      style={{ transform: CSS.Transform.toString(transform), transition, zIndex: isDragging ? 2 : undefined }}
      onMouseEnter={onHover}
      {...attributes}
      tabIndex={-1}
    >
      <Box w="20px" visibility={tools ? 'visible' : 'hidden'}>
        <InsertActionMenu side="before" onInsert={(kind) => onInsert('before', kind)} />
      </Box>
      <Box position="relative" {...listeners}>
        <Tile action={action} onChange={onChange} />
        {tools && (
          <IconButton
            data-testid="remove-action"
            aria-label="remove"
            icon={<CloseIcon boxSize="8px" />}
            position="absolute"
            top="10px"
            right="-6px"
            size="xs"
            minW="16px"
            h="16px"
            borderRadius="full"
            bg="#EA5E56"
            color="white"
            _hover={{ bg: '#d65249' }}
            onClick={onRemove}
          />
        )}
      </Box>
      <Box w="20px" visibility={tools ? 'visible' : 'hidden'}>
        <InsertActionMenu side="after" onInsert={(kind) => onInsert('after', kind)} />
      </Box>
    </Flex>
  );
}
