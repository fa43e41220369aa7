'use client';

import { useState } from 'react';
import { Box, Flex, IconButton, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { Macro } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { DRAG_DATA_KEY, bindingOfMacro, dragPayloadOf } from '../assign';
import { EditMacroOverlay } from './EditMacroOverlay';
import { BinIcon, EditIcon } from './MacroIcons';
import { bindMacroByClick, deleteMacroAt, listWithChangedMacro, saveMacroList } from './saving';
import { useMacroToast } from './useMacroToast';

/** The macro rows: a click binds to the selected button, a drag to any button; edit and delete. */
export function MacroList() {
  const { t } = useLanguage('');
  const toast = useMacroToast();
  const { macro, selKeyIndex, controller } = useDeviceFields('macro', 'selKeyIndex', 'controller');
  const [editing, setEditing] = useState<{ index: number; macro: Macro } | undefined>(undefined);

  const bind = async (index: number) => {
    const outcome = await bindMacroByClick(controller, selKeyIndex, index);
    if (outcome.status === 'refused') toast(t(outcome.refusal), 'info');
    else if (outcome.status === 'imageFailed') toast(t('macroSaveFail'), 'error');
    else if (outcome.status === 'failed') toast(t('keySetFail'), 'error');
  };

  // A deletion the mouse did not take leaves the macro in the list, as the mouse still has it;
  // one it took late removes it then, and says so.
  const remove = async (index: number) => {
    const outcome = await deleteMacroAt(controller, index, () => toast(t('deleteSuccess')));
    if (outcome === 'failed') toast(t('macroDeleteFail'), 'error');
    else if (outcome === 'keysFailed') toast(t('keySetFail'), 'error');
  };

  return (
    <Box maxH="calc(100vh - 400px)" overflowY="auto" mt="12px" data-testid="macro-list">
      {macro.macroList.map((entry, index) => (
        <Flex
          key={index}
          data-testid="macro-row"
          draggable
          align="center"
          justify="space-between"
          h="40px"
          px="8px"
          borderRadius="4px"
          cursor="pointer"
          color="white"
          _hover={{ bg: 'rgba(55,65,81,.7)' }}
          onDragStart={(event) => event.dataTransfer.setData(DRAG_DATA_KEY, dragPayloadOf(bindingOfMacro(index, entry)))}
          onClick={() => void bind(index)}
        >
          <Text maxW="208px" noOfLines={1} fontSize="14px" data-testid="macro-row-name">
            {entry.name}
          </Text>
          <Flex gap="2px">
            <IconButton
              data-testid="macro-edit"
              aria-label="edit"
              size="sm"
              variant="ghost"
              color="white"
              icon={<EditIcon />}
              onClick={(event) => {
                event.stopPropagation();
                setEditing({ index, macro: entry });
              }}
            />
            <IconButton
              data-testid="macro-delete"
              aria-label="delete"
              size="sm"
              variant="ghost"
              color="white"
              icon={<BinIcon />}
              onClick={(event) => {
                event.stopPropagation();
                void remove(index);
              }}
            />
          </Flex>
        </Flex>
      ))}
      {editing && (
        <EditMacroOverlay
          macro={editing.macro}
          onClose={() => setEditing(undefined)}
          onSave={(changed) =>
            saveMacroList(controller, listWithChangedMacro(controller.macro.macroList, editing.index, changed as Macro), () => toast(t('saveSuccess')))
          }
        />
      )}
    </Box>
  );
}
