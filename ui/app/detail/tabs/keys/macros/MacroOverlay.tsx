'use client';

import { useState, type ReactNode } from 'react';
import {
  Box,
  Button,
  Flex,
  Modal,
  ModalBody,
  ModalCloseButton,
  ModalContent,
  ModalFooter,
  ModalHeader,
  ModalOverlay,
  Popover,
  PopoverBody,
  PopoverContent,
  PopoverFooter,
  PopoverTrigger,
  Portal,
} from '@chakra-ui/react';
import { useLanguage } from '@/i18n';
import { useAnimation } from '../../../animation';
import { canSaveMacro, exitNeedsDialog, saveRefusal, snapshotOf, type WorkingMacro } from './editing';
import { MacroNameEditor } from './MacroNameEditor';
import { RECORDER_CONTROL_ATTRIBUTE } from './recorder';
import type { SaveOutcome } from './saving';
import { useMacroToast } from './useMacroToast';

/** Hands a working copy to the list; the outcome says whether it was kept. */
export type MacroSaver = (macro: WorkingMacro & { type: number }) => Promise<SaveOutcome>;

/**
 * The state both overlays share: the working copy, the snapshot of its last save (exit
 * closes at once only while nothing changed since), and the recording flag.
 */
export function useOverlaySession(initial: () => WorkingMacro, onSave: MacroSaver, onClose: () => void) {
  const { t } = useLanguage('');
  const toast = useMacroToast();
  const [working, setWorking] = useState(initial);
  const [lastSaved, setLastSaved] = useState<string | undefined>(undefined);
  const [recording, setRecording] = useState(false);
  const [exitAsked, setExitAsked] = useState(false);

  /** Saves when the copy can be saved; true when the list took it. */
  const save = async (): Promise<boolean> => {
    const refusal = saveRefusal(working);
    if (refusal) {
      toast(t(refusal), refusal === 'saveFail' ? 'success' : 'info');
      return false;
    }
    const snapshot = snapshotOf(working);
    const outcome = canSaveMacro(working) ? await onSave(working) : 'refused';
    if (outcome === 'keysFailed') {
      // The mouse holds the list; only the keys bound to it missed it.
      setLastSaved(snapshot);
      toast(t('keySetFail'), 'error');
      return true;
    }
    if (outcome === 'written' || outcome === 'offline') {
      setLastSaved(snapshot);
      toast(t('saveSuccess'));
      return true;
    }
    toast(t('macroSaveFail'), 'error');
    return false;
  };

  const exit = () => (exitNeedsDialog(lastSaved, working) ? setExitAsked(true) : onClose());

  const saveAndExit = async () => {
    setExitAsked(false);
    // Without a name there is nothing to keep: say so and leave. Without a type, or when the
    // mouse did not take the list, the overlay stays so nothing typed is lost.
    if (working.name.length === 0) {
      toast(t('saveFail'));
      onClose();
      return;
    }
    if (await save()) onClose();
  };

  return { working, setWorking, recording, setRecording, save, exit, saveAndExit, exitAsked, setExitAsked, close: onClose };
}

export type OverlaySession = ReturnType<typeof useOverlaySession>;

function ResetButton({ disabled, onReset }: { disabled: boolean; onReset: () => void }) {
  const { t } = useLanguage('');
  const [open, setOpen] = useState(false);
  return (
    <Popover isOpen={open} onClose={() => setOpen(false)} placement="bottom">
      <PopoverTrigger>
        <Button data-testid="macro-reset" size="sm" variant="outline" color="white" isDisabled={disabled} onClick={() => setOpen(true)}>
          {t('reset')}
        </Button>
      </PopoverTrigger>
      <Portal>
        <Box zIndex={1500} position="relative">
          <PopoverContent bg="#2b2d31" borderColor="#3a3d42" color="white" w="280px">
            <PopoverBody fontSize="14px">{t('resetMarco')}</PopoverBody>
            <PopoverFooter display="flex" justifyContent="flex-end" gap="8px" borderColor="#3a3d42">
              <Button size="sm" variant="outline" onClick={() => setOpen(false)}>
                {t('cancel')}
              </Button>
              <Button
                data-testid="macro-reset-confirm"
                size="sm"
                bg="#EA5E56"
                color="white"
                onClick={() => {
                  setOpen(false);
                  onReset();
                }}
              >
                {t('reset')}
              </Button>
            </PopoverFooter>
          </PopoverContent>
        </Box>
      </Portal>
    </Popover>
  );
}

/** The full-window frame of both overlays: header with name, save, reset and exit; the body below. */
export function MacroOverlayFrame({ session, headerVisible, children }: { session: OverlaySession; headerVisible: boolean; children: ReactNode }) {
  const { t } = useLanguage('');
  const toast = useMacroToast();
  const { elementRef } = useAnimation('footer');
  const { working, setWorking, recording, save, exit, saveAndExit, exitAsked, setExitAsked } = session;
  return (
    <Portal>
      <Box
        data-testid="macro-overlay"
        position="fixed"
        inset={0}
        zIndex={1350}
        bg="rgba(0,0,0,.9)"
        backdropFilter="blur(32px)"
        display="flex"
        flexDirection="column"
      >
        <Flex ref={elementRef} direction="column" h="100%">
          <Flex align="center" justify="space-between" px="32px" h="72px" borderBottom="1px solid #3a3d42" flexShrink={0} {...{ [RECORDER_CONTROL_ATTRIBUTE]: '' }}>
            <MacroNameEditor
              name={working.name}
              visible={headerVisible}
              disabled={recording}
              onChange={(name) => setWorking({ ...working, name })}
            />
            <Flex gap="12px" align="center">
              <Box visibility={headerVisible ? 'visible' : 'hidden'}>
                <Button data-testid="macro-save" size="sm" bg="#FF5019" color="white" _hover={{ bg: '#e0460f' }} isDisabled={recording} onClick={() => void save()}>
                  {t('save')}
                </Button>
              </Box>
              <Box visibility={headerVisible ? 'visible' : 'hidden'}>
                <ResetButton
                  disabled={recording}
                  onReset={() => {
                    setWorking({ ...working, actions: [] });
                    toast(t('haveReset'));
                  }}
                />
              </Box>
              <Button data-testid="macro-exit" size="sm" variant="outline" color="white" isDisabled={recording} onClick={exit}>
                {t('exitMacro')}
              </Button>
            </Flex>
          </Flex>
          <Box flex={1} overflowY="auto" px="32px" py="24px">
            {children}
          </Box>
        </Flex>
      </Box>
      <Modal isOpen={exitAsked} onClose={() => setExitAsked(false)} isCentered>
        <ModalOverlay zIndex={1400} />
        <ModalContent bg="#2b2d31" color="white" data-testid="macro-exit-dialog" containerProps={{ zIndex: 1400 }}>
          <ModalHeader fontSize="16px">{t('tips')}</ModalHeader>
          <ModalCloseButton />
          <ModalBody fontSize="14px">{t('isSave')}</ModalBody>
          <ModalFooter gap="8px">
            <Button data-testid="macro-save-exit" size="sm" bg="#FF5019" color="white" onClick={() => void saveAndExit()}>
              {t('saveExit')}
            </Button>
            <Button data-testid="macro-direct-exit" size="sm" variant="outline" color="white" onClick={session.close}>
              {t('directExit')}
            </Button>
            <Button size="sm" variant="ghost" color="white" onClick={() => setExitAsked(false)}>
              {t('cancel')}
            </Button>
          </ModalFooter>
        </ModalContent>
      </Modal>
    </Portal>
  );
}
