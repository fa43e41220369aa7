'use client';

import { useRef, useState } from 'react';
import { Box, Button, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { MAX_MACROS, type Macro } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { MacroList } from './MacroList';
import { PlusIcon } from './MacroIcons';
import { NewMacroOverlay } from './NewMacroOverlay';
import { listKept, listWithNewMacro, saveMacroList, type SaveOutcome } from './saving';
import { useMacroToast } from './useMacroToast';

/**
 * The key panel's macro page: the assign tip, the new-macro button, the macro list and the
 * new-macro overlay. The first save of an overlay appends its macro, later saves replace it.
 */
export function MacroPage() {
  const { t } = useLanguage('');
  const toast = useMacroToast();
  const { macro, controller } = useDeviceFields('macro', 'controller');
  const [overlay, setOverlay] = useState<number | undefined>(undefined);
  const savedOnce = useRef(false);

  const openOverlay = () => {
    savedOnce.current = false;
    setOverlay((count) => (count ?? 0) + 1);
  };

  const save = async (working: Macro): Promise<SaveOutcome> => {
    const next = listWithNewMacro(controller.macro.macroList, working, savedOnce.current);
    // A save told as failed that the mouse took late is kept after all.
    const landed = () => {
      savedOnce.current = true;
      toast(t('saveSuccess'));
    };
    const outcome = await saveMacroList(controller, next, landed);
    // Only a list that was kept counts: a failed first save must append again next time.
    if (listKept(outcome)) savedOnce.current = true;
    return outcome;
  };

  return (
    <Box data-testid="macro-page">
      <Text color="white" fontSize="12px" opacity={0.8} mb="12px">
        {t('macroAssignTip')}
      </Text>
      <Button
        data-testid="new-macro"
        className="outline-btn"
        w="100%"
        variant="outline"
        borderColor="#ff5019"
        color="#ff5019"
        bg="transparent"
        leftIcon={<PlusIcon />}
        isDisabled={macro.macroList.length >= MAX_MACROS}
        onClick={openOverlay}
      >
        {t('newMacro')}
      </Button>
      <MacroList />
      {overlay !== undefined && (
        <NewMacroOverlay key={overlay} onClose={() => setOverlay(undefined)} onSave={(m) => save(m as Macro)} checkName={macro.checkName} />
      )}
    </Box>
  );
}

export default MacroPage;
