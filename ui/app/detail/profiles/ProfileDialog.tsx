'use client';

import { useState, type ReactNode } from 'react';
import { Button, Flex, Modal, ModalBody, ModalCloseButton, ModalContent, ModalFooter, ModalHeader, ModalOverlay } from '@chakra-ui/react';
import { useLanguage } from '@/i18n';

/** The create dialog is the roomier one, with larger buttons; rename and delete share one size. */
const frames = {
  create: { modal: {}, content: { minW: '500px', minH: '260px' }, button: { w: '120px', h: '40px' } },
  row: { modal: { size: 'lg' }, content: {}, button: { w: '100px' } },
} as const;

/** What the confirming button does: "ok" in the accent colour, or "delete" in red. */
export type ProfileDialogAction = 'ok' | 'delete';

interface ProfileDialogProps {
  isOpen: boolean;
  onClose: () => void;
  frame: keyof typeof frames;
  title: string;
  testId: string;
  action: ProfileDialogAction;
  onConfirm: () => void;
  confirmDisabled?: boolean;
  children: ReactNode;
}

/** The frame of the profile dialogs: a title with a close button, the content, and the confirming button beside "cancel". */
export function ProfileDialog({ isOpen, onClose, frame, title, testId, action, onConfirm, confirmDisabled = false, children }: ProfileDialogProps) {
  const { t } = useLanguage('');
  // Made at its first opening and kept, so that it can animate out: closed, a modal still ran
  // its whole machinery in every first draw of the device page.
  const [opened, setOpened] = useState(isOpen);
  if (isOpen && !opened) setOpened(true);
  const { modal, content, button } = frames[frame];
  const look = action === 'delete' ? { colorScheme: 'red' } : { bg: '#FF5019', color: 'white', _hover: { bg: '#e0440f' } };

  if (!opened) return null;
  return (
    <Modal isOpen={isOpen} onClose={onClose} isCentered {...modal}>
      <ModalOverlay />
      <ModalContent {...content} bg="#2b2d31" color="white" data-testid={testId}>
        <ModalHeader>{title}</ModalHeader>
        <ModalCloseButton />
        <ModalBody>{children}</ModalBody>
        <ModalFooter>
          <Flex gap="12px">
            <Button {...button} {...look} isDisabled={confirmDisabled} onClick={onConfirm} data-testid={`profile-dialog-${action}`}>
              {t(action)}
            </Button>
            <Button {...button} variant="outline" onClick={onClose}>
              {t('cancel')}
            </Button>
          </Flex>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
